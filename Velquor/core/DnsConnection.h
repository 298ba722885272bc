#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DnsConnectionDelegate.h"
#include "DnsServer.h"
#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "network_extension/TunnelProviderManager.h"

namespace velquor {

const char* description(DnsPhase phase);

// The requests the connection makes of the system. The app's are the configuration's own;
// tests put a recording double in their place.
class DnsSystem {
 public:
  using Completion = std::function<void(const foundation::OptionalError&)>;
  virtual ~DnsSystem() = default;
  virtual void save(ne::TunnelProviderManager& manager, Completion done) = 0;
  virtual void reload(ne::TunnelProviderManager& manager, Completion done) = 0;
  virtual void remove(ne::TunnelProviderManager& manager, Completion done) = 0;
  virtual void stopTunnel(ne::TunnelProviderManager& manager) = 0;
};

// The app's DNS configuration, one per app process: which saved configuration is the app's, the
// rule that applies an entry, the save -> reload -> stop sequence of an apply or a removal, the
// record of what is applied, and the phase the tab renders. When the system refuses a save, the
// configuration in memory goes back to what the system keeps, so `applied()` never says more
// than the system does.
class DnsConnection {
 public:
  enum class Request { start, reapply, removal };

  static DnsConnection& shared();
  DnsConnection();

  std::weak_ptr<DnsConnectionDelegate> delegate;
  // The description every DNS configuration of the app carries.
  std::string configurationDescription = "Velquor";

  // Null until launch has read the saved configurations.
  std::shared_ptr<ne::TunnelProviderManager>& manager() { return manager_; }
  void setSystem(std::shared_ptr<DnsSystem> system);

  // Launch: of the saved configurations carrying the description, the one the system forwards
  // to (the first enabled and on demand) becomes the app's, else the last; the others are
  // removed with the next request. Without one, a fresh configuration.
  void adopt(const ne::TunnelProviderManager::Managers& saved);

  DnsPhase phase() const { return phase_; }
  // The request the phase belongs to.
  Request request() const { return request_; }
  bool isBusy() const { return phase_ == DnsPhase::saving || phase_ == DnsPhase::removing; }
  // The entry the system applies: its name and the addresses of its rule; nothing while
  // nothing is. While a request is with the system, what it applied before.
  std::optional<DnsServer> applied() const;
  bool isApplied() const { return applied().has_value(); }

  // Applies the entry: `start` from START (recorded with its IPv6 option), `reapply` for a
  // change while one is applied (dropped when nothing is by its turn). False without a
  // configuration. A request made while another is with the system follows it; only the latest
  // waits.
  bool apply(const DnsServer& entry, bool ipv6, Request request);
  // Removes the applied resolver; false without a configuration.
  bool remove();
  // Another configuration was enabled: the system disabled this one in the same write, and the
  // copy follows.
  void disabledBySystem();

  // "[Velquor]: DNS Server: ... Is Connected: ..." for the configuration in memory.
  void logState() const;

 private:
  struct Snapshot {
    std::optional<std::string> description;
    std::shared_ptr<ne::TunnelProviderProtocol> protocol;
    std::vector<std::shared_ptr<ne::OnDemandRule>> rules;
    bool onDemand = false;
    bool enabled = false;
  };
  struct Waiting {
    Request request;
    DnsServer entry;
    bool ipv6 = false;
  };

  bool ask(const Waiting& next);
  void begin(const Waiting& next);
  void saveCompleted(const foundation::OptionalError& error);
  void removeDuplicates();
  void setPhase(DnsPhase to, const foundation::OptionalError& error);
  Snapshot snapshot() const;
  void restore(const Snapshot& before);

  std::shared_ptr<ne::TunnelProviderManager> manager_;
  std::shared_ptr<DnsSystem> system_;
  std::vector<std::shared_ptr<ne::TunnelProviderManager>> duplicates_;
  DnsPhase phase_ = DnsPhase::idle;
  Request request_ = Request::start;
  bool ipv6_ = false;
  Snapshot before_;
  std::optional<DnsServer> appliedBefore_;
  std::optional<Waiting> waiting_;

  foundation::WeakFactory<DnsConnection> weak_{this};
};

}  // namespace velquor
