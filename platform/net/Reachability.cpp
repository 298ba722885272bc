#include "net/Reachability.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

namespace {

std::function<std::shared_ptr<Reachability>()>& factorySlot() {
  static std::function<std::shared_ptr<Reachability>()> factory;
  return factory;
}

// A hex field of a route table; nothing for a damaged one (stoul would throw out of the app).
std::optional<unsigned long> hexField(const std::string& text) {
  unsigned long value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The text of a kernel table: read to its end, as its size is not known before (the kernel says
// 0), and bounded. Plain C streams: the C++ ones cost the program's start their locale set-up.
std::string readTable(const std::string& path) {
  constexpr std::size_t kMaxTableBytes = 4u << 20;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
  std::string text;
  if (!file) return text;
  char chunk[4096];
  std::size_t n;
  while (text.size() < kMaxTableBytes && (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    text.append(chunk, n);
  return text;
}

// The lines of a table, each split into its words (separated by spaces or tabs).
std::vector<std::vector<std::string>> tableRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> row;
    const std::string_view line(text.data() + at, end - at);
    for (std::size_t i = 0; i < line.size();) {
      const auto start = line.find_first_not_of(" \t\r\v\f", i);
      if (start == std::string_view::npos) break;
      const auto stop = std::min(line.find_first_of(" \t\r\v\f", start), line.size());
      row.emplace_back(line.substr(start, stop - start));
      i = stop;
    }
    rows.push_back(std::move(row));
    at = end + 1;
  }
  return rows;
}

class FixedReachability final : public Reachability {
 public:
  explicit FixedReachability(ReachabilityStatus status) : status_(status) {}
  ReachabilityStatus currentStatus() const override { return status_; }

 private:
  ReachabilityStatus status_;
};

class KernelRouteReachability final : public Reachability {
 public:
  KernelRouteReachability(std::string procNet, std::string sysClassNet)
      : procNet_(std::move(procNet)), sysClassNet_(std::move(sysClassNet)) {}

  ReachabilityStatus currentStatus() const override {
    return hasIpv4DefaultRoute() || hasIpv6DefaultRoute() ? ReachabilityStatus::wifi
                                                          : ReachabilityStatus::unavailable;
  }

 private:
  static constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

  bool interfaceUp(const std::string& name) const {
    if (name == "lo" || name.find('/') != std::string::npos || name.empty()) return false;
    // The flags as the kernel writes them: "0x1003".
    const auto rows = tableRows(readTable(sysClassNet_ + "/" + name + "/flags"));
    if (rows.empty() || rows[0].empty()) return false;
    std::string_view word = rows[0][0];
    if (word.starts_with("0x") || word.starts_with("0X")) word.remove_prefix(2);
    const auto value = hexField(std::string(word));
    return value && (*value & 0x1);  // IFF_UP
  }

  // /proc/net/route: Iface Destination Gateway Flags ... Mask (hex, host order).
  bool hasIpv4DefaultRoute() const {
    const auto rows = tableRows(readTable(procNet_ + "/route"));
    for (std::size_t i = 1; i < rows.size(); ++i) {  // after the header
      const auto& row = rows[i];
      if (row.size() < 8) continue;
      const auto &iface = row[0], &destination = row[1], &flags = row[3], &mask = row[7];
      if (destination != "00000000" || mask != "00000000") continue;
      const auto f = hexField(flags);
      if (!f || !(*f & kRouteUp)) continue;
      if (interfaceUp(iface)) return true;
    }
    return false;
  }

  // /proc/net/ipv6_route: dest destlen src srclen nexthop metric refcnt use flags iface.
  bool hasIpv6DefaultRoute() const {
    for (const auto& row : tableRows(readTable(procNet_ + "/ipv6_route"))) {
      if (row.size() < 10) continue;
      const auto &dest = row[0], &destLen = row[1], &flags = row[8], &iface = row[9];
      if (destLen != "00" || dest != std::string(32, '0')) continue;
      const auto f = hexField(flags);
      if (!f || !(*f & kRouteUp) || (*f & 0x0200) /* RTF_REJECT */) continue;
      if (interfaceUp(iface)) return true;
    }
    return false;
  }

  std::string procNet_;
  std::string sysClassNet_;
};

}  // namespace

std::shared_ptr<Reachability> Reachability::forDefaultRoute() {
  if (auto& factory = factorySlot()) return factory();
  return kernelRoute();
}

void Reachability::setFactory(std::function<std::shared_ptr<Reachability>()> factory) {
  factorySlot() = std::move(factory);
}

std::shared_ptr<Reachability> Reachability::kernelRoute(std::string procNet,
                                                        std::string sysClassNet) {
  return std::make_shared<KernelRouteReachability>(std::move(procNet), std::move(sysClassNet));
}

std::shared_ptr<Reachability> Reachability::fixed(ReachabilityStatus status) {
  return std::make_shared<FixedReachability>(status);
}

}  // namespace net
