/*
 * Takes the app's DNS configuration through applies and removals, one request at a time. adopt
 * chooses the manager to work on; apply and remove go through ask, which begins the request or
 * parks it in waiting_. begin takes a snapshot, edits the manager in memory and saves it;
 * saveCompleted then records the success or restores the snapshot, reports the phase and begins
 * the parked request. phase_ ties these steps together, since it decides whether a request may
 * begin and where applied() gets its answer.
 */
#include "DnsConnection.h"

#include "DnsAppliedState.h"
#include "DnsOnDemandRule.h"
#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "foundation/UserDefaults.h"

namespace velquor {

namespace {

std::string optionalText(const foundation::OptionalError& error) {
  return error ? foundation::text::optional(std::optional<std::string>(error->localizedDescription))
               : "nil";
}

void logLoadError(const foundation::OptionalError& error) {
  foundation::print("[Velquor]: Load Error: " + optionalText(error));
}

// The configuration's own requests.
class ConfigurationSystem : public DnsSystem {
 public:
  void save(ne::TunnelProviderManager& manager, Completion done) override {
    manager.saveToPreferences(std::move(done));
  }
  void reload(ne::TunnelProviderManager& manager, Completion done) override {
    manager.loadFromPreferences(std::move(done));
  }
  void remove(ne::TunnelProviderManager& manager, Completion done) override {
    manager.removeFromPreferences(std::move(done));
  }
  void stopTunnel(ne::TunnelProviderManager& manager) override {
    manager.connection()->stopVPNTunnel();
  }
};

// A VPN configuration is told by its provider; a DNS one has none.
bool isDnsConfiguration(const ne::TunnelProviderManager& manager, const std::string& description) {
  return manager.localizedDescription == description &&
         !(manager.protocolConfiguration &&
           manager.protocolConfiguration->providerBundleIdentifier);
}

}  // namespace

const char* description(DnsPhase phase) {
  switch (phase) {
    case DnsPhase::idle:
      return "idle";
    case DnsPhase::saving:
      return "saving";
    case DnsPhase::applied:
      return "applied";
    case DnsPhase::removing:
      return "removing";
    case DnsPhase::applyRefused:
      return "apply refused";
    case DnsPhase::removalRefused:
      return "removal refused";
  }
  return "?";
}

DnsConnection& DnsConnection::shared() {
  return foundation::processShared<DnsConnection>();
}

DnsConnection::DnsConnection() : system_(std::make_shared<ConfigurationSystem>()) {}

void DnsConnection::setSystem(std::shared_ptr<DnsSystem> system) {
  system_ = std::move(system);
}

void DnsConnection::adopt(const ne::TunnelProviderManager::Managers& saved) {
  std::vector<std::shared_ptr<ne::TunnelProviderManager>> ours;
  for (const auto& candidate : saved) {
    if (candidate && isDnsConfiguration(*candidate, configurationDescription))
      ours.push_back(candidate);
  }
  std::shared_ptr<ne::TunnelProviderManager> chosen;
  for (const auto& candidate : ours) {
    if (DnsAppliedState::appliedEntry(*candidate)) {
      chosen = candidate;
      break;
    }
  }
  // None is switched on, so the last one is taken: of three switched off, the third is chosen and
  // the first two become duplicates.
  if (!chosen && !ours.empty()) chosen = ours.back();
  duplicates_.clear();
  for (const auto& candidate : ours) {
    if (candidate != chosen) duplicates_.push_back(candidate);
  }
  if (chosen) manager_ = chosen;
  // With no match, a manager already held is kept; a fresh one is made just when there is none.
  if (!manager_) manager_ = ne::TunnelProviderManager::create();
  // A request in progress keeps its phase, because saveCompleted still has to set the final one.
  // The delegate is not told of a phase set here.
  if (!isBusy()) phase_ = applied() ? DnsPhase::applied : DnsPhase::idle;
}

std::optional<DnsServer> DnsConnection::applied() const {
  // begin has already edited the manager by this time, so reading it would show the new entry
  // before the system has accepted it.
  if (isBusy()) return appliedBefore_;
  return manager_ ? DnsAppliedState::appliedEntry(*manager_) : std::nullopt;
}

bool DnsConnection::apply(const DnsServer& entry, bool ipv6, Request request) {
  // A removal must come through remove, which needs no entry.
  return request != Request::removal && ask({request, entry, ipv6});
}

bool DnsConnection::remove() {
  return ask({Request::removal, {}, false});
}

// True means that the request was taken, not that it succeeded: begin may still drop it, and the
// outcome shows in the phase.
bool DnsConnection::ask(const Waiting& next) {
  if (!manager_) return false;
  if (isBusy()) {
    // Replaces a request already waiting: if A is being saved and B then C are asked for, C alone
    // follows A.
    waiting_ = next;
  } else {
    begin(next);
  }
  return true;
}

void DnsConnection::disabledBySystem() {
  if (!manager_ || isBusy() || !manager_->isEnabled) return;
  // Enough to make applied() empty, since appliedEntry needs both switches on.
  manager_->isEnabled = false;
  phase_ = DnsPhase::idle;
}

void DnsConnection::begin(const Waiting& next) {
  // A re-apply or a removal that waited may find nothing applied by now: it has nothing to do.
  if (next.request != Request::start && !isApplied()) return;
  request_ = next.request;
  ipv6_ = next.ipv6;
  // Read before the manager is edited and before setPhase makes the connection busy; after that,
  // applied() would merely return appliedBefore_ itself.
  appliedBefore_ = applied();
  before_ = snapshot();
  removeDuplicates();
  if (request_ == Request::removal) {
    // A removal saves the configuration switched off rather than deleting it, so the same manager
    // serves the next start.
    manager_->isOnDemandEnabled = false;
    manager_->isEnabled = false;
    setPhase(DnsPhase::removing, std::nullopt);
  } else {
    DnsOnDemandRule::configure(*manager_, configurationDescription, next.entry, next.ipv6);
    setPhase(DnsPhase::saving, std::nullopt);
  }
  system_->save(*manager_, weak_.bind(&DnsConnection::saveCompleted));
}

// A hand-made or older preferences file can hold several; one stays.
void DnsConnection::removeDuplicates() {
  for (const auto& duplicate : duplicates_) {
    system_->remove(*duplicate, [](const foundation::OptionalError& error) {
      if (error) foundation::print("[Velquor]: Remove Error: " + optionalText(error));
    });
  }
  // Cleared without waiting for the answers. A removal that fails is printed and not tried again
  // unless adopt finds the duplicate anew.
  duplicates_.clear();
}

void DnsConnection::saveCompleted(const foundation::OptionalError& error) {
  const Request request = request_;
  if (error) {
    // The system keeps what it had; so does the copy in memory.
    restore(before_);
    setPhase(request == Request::removal ? DnsPhase::removalRefused : DnsPhase::applyRefused,
             error);
  } else {
    // The record is written before the phase changes, so a delegate that reads it during the call
    // finds the new state.
    switch (request) {
      case Request::start:
        DnsAppliedState::recordApplied(ipv6_);
        break;
      case Request::reapply:
        DnsAppliedState::recordReapplied();
        break;
      case Request::removal:
        DnsAppliedState::recordRemoved();
        break;
    }
    setPhase(request == Request::removal ? DnsPhase::idle : DnsPhase::applied, std::nullopt);
    // A reload that fails is logged and does not undo the phase, since the save has already
    // succeeded.
    system_->reload(*manager_, logLoadError);
    logState();
    system_->stopTunnel(*manager_);
  }
  // What the request changed is on disk in one write before its result screen shows; a kill
  // right after must not leave the record behind the system.
  foundation::UserDefaults::standard().flush();
  // Emptied before begin runs, because begin calls the delegate, and a request made from there
  // must be able to wait without being cleared.
  if (auto next = std::exchange(waiting_, std::nullopt)) begin(*next);
}

void DnsConnection::setPhase(DnsPhase to, const foundation::OptionalError& error) {
  // The new phase is in place before the delegate is called, so isBusy() and applied() already
  // answer for it.
  const DnsPhase from = std::exchange(phase_, to);
  if (auto listener = delegate.lock()) listener->dnsPhaseDidChange(from, to, error);
}

DnsConnection::Snapshot DnsConnection::snapshot() const {
  // Copies the pointers, not the objects behind them. This is enough as long as
  // DnsOnDemandRule::configure installs new protocol and rule objects instead of editing the old
  // ones.
  return {manager_->localizedDescription, manager_->protocolConfiguration, manager_->onDemandRules,
          manager_->isOnDemandEnabled, manager_->isEnabled};
}

void DnsConnection::restore(const Snapshot& before) {
  manager_->localizedDescription = before.description;
  manager_->protocolConfiguration = before.protocol;
  manager_->onDemandRules = before.rules;
  manager_->isOnDemandEnabled = before.onDemand;
  manager_->isEnabled = before.enabled;
}

void DnsConnection::logState() const {
  if (!manager_) return;
  const auto& protocol = manager_->protocolConfiguration;
  const std::string server =
      protocol && protocol->serverAddress
          ? foundation::text::optional(std::optional<std::string>(protocol->serverAddress))
          : "nil";
  foundation::print("[Velquor]: DNS Server: " + server +
                    " Is Connected: " + (manager_->isOnDemandEnabled ? "true" : "false"));
}

}  // namespace velquor
