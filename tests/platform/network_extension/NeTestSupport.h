/*
 * Shared helpers for tests of VPN configurations and sessions. Builders make managers in memory,
 * and nothing is stored until one is passed to the save helper. Saving and loading turn the
 * asynchronous preference calls into plain ones by advancing the test device, and also check that
 * completions arrive later and not inside the call. A status recorder and a fake launcher keep
 * what they receive, so a test can compare it afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "network_extension/NetworkExtension.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/SystemVpnPreferences.h"
#include "network_extension/SystemVpnSessions.h"
#include "testing/TestDevice.h"

namespace netest {

inline constexpr char kProviderBundle[] = "com.example.velquor.tunnel";

// As many distinct top-level-domain patterns as the app's rule carries, in byte order.
inline std::vector<std::string> manyDomains(std::size_t count = 1541) {
  // Counting from 100000 keeps the numbers at six digits, so byte order and numeric order agree:
  // the default count runs from *.tld100000 to *.tld101540.
  std::vector<std::string> domains;
  for (std::size_t i = 0; i < count; ++i) domains.push_back("*.tld" + std::to_string(100000 + i));
  return domains;
}

// The configuration the app's DNS apply writes: no provider, one evaluate-connection rule.
inline std::shared_ptr<ne::TunnelProviderManager> dnsManager(std::vector<std::string> servers,
                                                             std::size_t domainCount = 1541) {
  auto manager = ne::TunnelProviderManager::create();
  manager->localizedDescription = "Velquor";
  auto protocol = std::make_shared<ne::TunnelProviderProtocol>();
  protocol->serverAddress = "Example DNS";
  manager->protocolConfiguration = protocol;
  auto rule = std::make_shared<ne::EvaluateConnectionRule>(
      manyDomains(domainCount), ne::EvaluateConnectionRuleAction::connectIfNeeded);
  rule->useDNSServers = std::move(servers);
  auto onDemand = std::make_shared<ne::OnDemandRuleEvaluateConnection>();
  onDemand->connectionRules = {rule};
  manager->onDemandRules = {onDemand};
  manager->isOnDemandEnabled = true;
  manager->isEnabled = true;
  return manager;
}

// A configuration with a tunnel provider and no on-demand rules, hence no DNS servers; DNS
// forwarding has to pass over it.
inline std::shared_ptr<ne::TunnelProviderManager> providerManager(const std::string& description) {
  auto manager = ne::TunnelProviderManager::create();
  manager->localizedDescription = description;
  auto protocol = std::make_shared<ne::TunnelProviderProtocol>();
  protocol->providerBundleIdentifier = kProviderBundle;
  protocol->serverAddress = "127.0.0.1";
  protocol->providerConfiguration = {{"ovpn", foundation::Data{1, 2, 3}}, {"port", 1194}};
  manager->protocolConfiguration = protocol;
  manager->isEnabled = true;
  return manager;
}

// Runs a request and its completion; fails the test when the completion ran inside the call.
inline foundation::OptionalError save(vtest::TestDevice& device,
                                      const std::shared_ptr<ne::TunnelProviderManager>& manager) {
  // The completion writes to these locals by reference, so it has to run before this function
  // returns; advancing the device by zero delivers it.
  bool called = false;
  foundation::OptionalError result;
  manager->saveToPreferences([&](foundation::OptionalError error) {
    called = true;
    result = std::move(error);
  });
  EXPECT_FALSE(called) << "save completed inside the call";
  device.advance(0);
  EXPECT_TRUE(called) << "save never completed";
  return result;
}

// Loads the saved managers through the same deferred completion as saving. Without errorOut an
// error fails the test; with it, the error is handed to the caller to judge.
inline ne::TunnelProviderManager::Managers loadAll(vtest::TestDevice& device,
                                                   foundation::OptionalError* errorOut = nullptr) {
  bool called = false;
  ne::TunnelProviderManager::Managers result;
  ne::TunnelProviderManager::loadAllFromPreferences(
      [&](ne::TunnelProviderManager::Managers managers, foundation::OptionalError error) {
        called = true;
        result = std::move(managers);
        if (errorOut)
          *errorOut = std::move(error);
        else
          EXPECT_FALSE(error) << error->localizedDescription;
      });
  EXPECT_FALSE(called) << "load-all completed inside the call";
  device.advance(0);
  EXPECT_TRUE(called) << "load-all never completed";
  return result;
}

// Records every status notification: the posting connection and its status at delivery.
class StatusRecorder {
 public:
  // The observer captures this object's address, so a recorder must stay where it was built until
  // its destructor removes the observer.
  StatusRecorder() {
    id_ = foundation::NotificationCenter::defaultCenter().addObserver(
        ne::kVPNStatusDidChangeNotification, nullptr, [this](const foundation::Notification& n) {
          // The cast is unchecked and relies on the poster of this notification being a session. A
          // null object is recorded with the status invalid.
          auto* session = static_cast<const ne::TunnelProviderSession*>(n.object);
          objects.push_back(session);
          statuses.push_back(session ? session->status() : ne::VPNStatus::invalid);
        });
  }
  ~StatusRecorder() { foundation::NotificationCenter::defaultCenter().removeObserver(id_); }
  void clear() {
    objects.clear();
    statuses.clear();
  }
  // Runs parallel to the statuses: entry i of each belongs to the same notification. The pointers
  // do not own their sessions, so use them for identity once a session may be gone.
  std::vector<const ne::TunnelProviderSession*> objects;
  std::vector<ne::VPNStatus> statuses;

 private:
  foundation::NotificationCenter::ObserverId id_;
};

// Stands in for the launcher and starts no process; it notes requests and answers as the test has
// arranged.
class FakeLauncher : public ne::ProviderLauncher {
 public:
  foundation::Expected<void> startProvider(const ne::ProviderStartRequest& request) override {
    starts.push_back(request);
    // The request is already recorded here, so refused starts are counted too. The refusal stays
    // in force until the test resets it.
    if (refusal) return *refusal;
    return {};
  }
  void stopProvider(const std::string& identifier) override { stops.push_back(identifier); }

  foundation::OptionalError refusal;
  std::vector<ne::ProviderStartRequest> starts;
  std::vector<std::string> stops;
};

}  // namespace netest
