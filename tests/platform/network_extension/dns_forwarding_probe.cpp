// The system's DNS forwarding, steered as the app's saved DNS configuration steers it, for the
// world's test of the device's stub resolver:
//   dns_forwarding_probe SERVERS DOMAINS
// SERVERS and DOMAINS are comma lists: no servers is the default resolver, no domains every name.
// Runs inside a world ($VELQUOR_WORLD); the system's log lines go to stderr.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/Device.h"
#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/NetworkExtension.h"
#include "network_extension/SystemDnsForwarding.h"

namespace {

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  const char* world = std::getenv("VELQUOR_WORLD");
  if (argc != 3 || !world || !*world) {
    std::fprintf(stderr, "usage: VELQUOR_WORLD=DIR dns_forwarding_probe SERVERS DOMAINS\n");
    return 2;
  }
  const auto scratch = foundation::fs::makeTemporaryDirectory("dns-forwarding-probe-");
  if (!scratch) return 1;
  device::DeviceSettings settings;
  settings.dataDirectory = *scratch;
  settings.worldDirectory = world;
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  foundation::Console::setSink([](foundation::LogStream, const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  });

  ne::SystemVpnPreferences::Configurations configurations;
  const auto servers = commaList(argv[1]);
  if (!servers.empty()) {
    auto domains = commaList(argv[2]);
    if (domains.empty()) domains = {"*"};
    auto rule = std::make_shared<ne::EvaluateConnectionRule>(
        std::move(domains), ne::EvaluateConnectionRuleAction::connectIfNeeded);
    rule->useDNSServers = servers;
    auto onDemand = std::make_shared<ne::OnDemandRuleEvaluateConnection>();
    onDemand->connectionRules = {rule};
    auto manager = ne::TunnelProviderManager::create();
    manager->onDemandRules = {onDemand};
    manager->isOnDemandEnabled = true;
    manager->isEnabled = true;
    configurations.push_back({"probe", ne::ConfigurationCoding::encode(*manager)});
  }
  ne::SystemDnsForwarding::apply(configurations);

  device::Device::current().terminateApp();
  std::error_code ec;
  std::filesystem::remove_all(*scratch, ec);
  return 0;
}
