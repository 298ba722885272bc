/*
 * Tracks what each saved VPN configuration is doing at run time: its status, its session object,
 * and the launcher whose provider carries the tunnel. `sync`, `add` and `forget` keep the known
 * identifiers in step with the store; `start` and `stop` set the transitional status first and
 * then call the launcher, which answers through `reportStatus`. A changed status is announced on
 * the main run loop. Tunnels found still running from an earlier launch are attached to, and until
 * their first report they cannot be started and waiters are held back.
 */
#include "network_extension/SystemVpnSessions.h"

#include <set>
#include <utility>

#include "device/Device.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "network_extension/ExtensionProcessLauncher.h"
#include "network_extension/VPNError.h"

namespace ne {

using foundation::OptionalError;

namespace {

// `disconnecting` does not count: `start` refuses it with an error of its own, and `stop` sends no
// second stop request.
bool isRunning(VPNStatus status) {
  return status == VPNStatus::connecting || status == VPNStatus::connected ||
         status == VPNStatus::reasserting;
}

}  // namespace

SystemVpnSessions& SystemVpnSessions::shared() {
  static SystemVpnSessions instance;
  instance.rebindIfNeeded();
  return instance;
}

// A new boot of the device drops every status, session and launcher of the old one.
void SystemVpnSessions::rebindIfNeeded() {
  const std::uint64_t boot = device::Device::current().bootNumber();
  if (bootNumber_ == boot) return;
  // Sessions may still be held elsewhere; clearing the identifier cuts them off from a
  // configuration of the same name in the new boot.
  for (auto& [identifier, runtime] : known_) {
    if (runtime.session) runtime.session->identifier_.reset();
  }
  known_.clear();
  launchers_.clear();
  settledWaiters_.clear();  // the old boot's loop, which they would run on, is gone
  bootNumber_ = boot;
  // The providers the device has installed run as extension processes.
  for (const auto& [bundle, executable] : device::Device::current().settings().tunnelExtensions) {
    launchers_[bundle] = std::make_shared<ExtensionProcessLauncher>(executable);
  }
}

// Affects later starts only: a tunnel already started keeps its own reference to the launcher it
// began with, also after a removal.
void SystemVpnSessions::registerProviderLauncher(const std::string& bundleIdentifier,
                                                 std::shared_ptr<ProviderLauncher> launcher) {
  launchers_[bundleIdentifier] = std::move(launcher);
}

void SystemVpnSessions::removeProviderLauncher(const std::string& bundleIdentifier) {
  launchers_.erase(bundleIdentifier);
}

void SystemVpnSessions::reportStatus(const std::string& identifier, VPNStatus status,
                                     foundation::OptionalError reason) {
  auto it = known_.find(identifier);
  if (it == known_.end() || status == VPNStatus::invalid) return;
  Runtime& runtime = it->second;
  if (!isRunning(status) && status != VPNStatus::disconnecting) runtime.launcher.reset();
  // A report without a reason clears the error of the previous run.
  if (status == VPNStatus::disconnected) runtime.lastDisconnectError = std::move(reason);
  if (runtime.attaching) {
    // What the extension found running has been all along: nothing changed for the app.
    runtime.attaching = false;
    runtime.status = status;
    releaseSettledWaiters();
    return;
  }
  setStatus(identifier, status);
}

foundation::OptionalError SystemVpnSessions::lastDisconnectError(
    const std::string& identifier) const {
  auto it = known_.find(identifier);
  return it == known_.end() ? std::nullopt : it->second.lastDisconnectError;
}

bool SystemVpnSessions::settled() const {
  for (const auto& [identifier, runtime] : known_) {
    if (runtime.attaching) return false;
  }
  return true;
}

void SystemVpnSessions::whenSettled(std::function<void()> block) {
  if (settled()) return block();
  settledWaiters_.push_back(std::move(block));
}

void SystemVpnSessions::releaseSettledWaiters() {
  // With two tunnels attached, the first report leaves one still attaching and returns here; the
  // second releases the waiters.
  if (!settled()) return;
  // Out of the launcher's report: a waiter may start or stop tunnels.
  for (auto& block : std::exchange(settledWaiters_, {})) {
    foundation::RunLoop::main().async(std::move(block));
  }
}

VPNStatus SystemVpnSessions::status(const std::string& identifier) const {
  auto it = known_.find(identifier);
  return it == known_.end() ? VPNStatus::invalid : it->second.status;
}

void SystemVpnSessions::sync(const std::vector<std::string>& savedIdentifiers,
                             const std::vector<std::string>& disabledIdentifiers) {
  const std::set<std::string> saved(savedIdentifiers.begin(), savedIdentifiers.end());
  const std::set<std::string> disabled(disabledIdentifiers.begin(), disabledIdentifiers.end());
  for (const auto& identifier : saved) {
    auto [it, added] = known_.try_emplace(identifier);
    // A tunnel belongs to the system: one that an earlier launch of the app started may still
    // run in its extension.
    if (!added) continue;
    if (auto running = ExtensionProcessLauncher::attach(identifier)) {
      // Both fields are set before the stop, so a report made from within `stopProvider` is
      // already taken as the first one.
      it->second.launcher = running;
      it->second.attaching = true;
      if (disabled.count(identifier)) running->stopProvider(identifier);
    }
  }
  // Collected first because `forget` erases from `known_`, which would invalidate the loop over
  // it.
  std::vector<std::string> gone;
  for (const auto& [identifier, runtime] : known_) {
    if (!saved.count(identifier)) gone.push_back(identifier);
  }
  for (const auto& identifier : gone) forget(identifier);
  // An extension whose configuration is gone or disabled, started by whichever process (one
  // killed before it could stop it), is stopped too: nothing else ever would.
  for (const auto& identifier : ExtensionProcessLauncher::recordedConfigurations()) {
    auto it = known_.find(identifier);
    // A recorded extension without a saved configuration is stopped in any case. A saved but
    // disabled one is stopped here only if no launcher follows it, and a saved, enabled one keeps
    // running.
    const bool followed = it != known_.end() && it->second.launcher;
    if (!saved.count(identifier) || (disabled.count(identifier) && !followed))
      ExtensionProcessLauncher::stopRecorded(identifier);
  }
}

void SystemVpnSessions::add(const std::string& identifier,
                            std::shared_ptr<TunnelProviderSession> earlySession) {
  Runtime& runtime = known_[identifier];
  // Starting from `invalid` makes the step to `disconnected` a change, so `setStatus` announces it
  // even if the identifier was already known. The early session is attached before that, so the
  // notification carries it.
  runtime.status = VPNStatus::invalid;
  if (earlySession && !runtime.session) {
    runtime.session = std::move(earlySession);
    runtime.session->identifier_ = identifier;
  }
  setStatus(identifier, VPNStatus::disconnected);
}

void SystemVpnSessions::forget(const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) return;
  // Taken out of the map before anything is stopped: a report that the stop brings finds no entry
  // and is ignored, and `settled` no longer counts this tunnel.
  Runtime runtime = std::move(it->second);
  known_.erase(it);
  if (runtime.attaching) releaseSettledWaiters();
  if (runtime.launcher)
    runtime.launcher->stopProvider(identifier);
  else
    ExtensionProcessLauncher::stopRecorded(identifier);
  if (runtime.session) {
    runtime.session->identifier_.reset();
    announceSession(runtime.session);  // now invalid
  }
}

std::shared_ptr<TunnelProviderSession> SystemVpnSessions::session(const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) {
    // A removed configuration: a session that belongs to nothing reads as invalid.
    return std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
  }
  // Made on first use and then kept, so callers and notifications share one object until the
  // identifier is forgotten or the device boots anew.
  if (!it->second.session) {
    it->second.session = std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
    it->second.session->identifier_ = identifier;
  }
  return it->second.session;
}

void SystemVpnSessions::setStatus(const std::string& identifier, VPNStatus status) {
  auto it = known_.find(identifier);
  if (it == known_.end() || it->second.status == status) return;
  it->second.status = status;
  announce(identifier);
}

void SystemVpnSessions::announce(const std::string& identifier) {
  if (known_.count(identifier)) announceSession(session(identifier));
}

void SystemVpnSessions::announceSession(std::shared_ptr<TunnelProviderSession> session) {
  // Observers run from the loop, not inside the change, so the status may have moved on by then.
  // The captured pointer keeps the session alive for the post, which is given a raw pointer.
  foundation::RunLoop::main().async([session = std::move(session)] {
    foundation::NotificationCenter::defaultCenter().post(kVPNStatusDidChangeNotification,
                                                         session.get());
  });
}

foundation::Expected<void> SystemVpnSessions::start(const ProviderStartRequest& request) {
  const std::string& identifier = request.configurationIdentifier;
  auto it = known_.find(identifier);
  if (it == known_.end()) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  Runtime& runtime = it->second;
  // Tested ahead of the status, which is not known until the extension's first report.
  if (runtime.attaching) {
    return makeVPNError(VPNErrorCode::connectionFailed,
                        "the system is still asking the running tunnel for its state");
  }
  if (isRunning(runtime.status)) return {};  // already on its way
  if (runtime.status == VPNStatus::disconnecting) {
    return makeVPNError(VPNErrorCode::connectionFailed, "the tunnel is still stopping");
  }
  const std::string bundle = request.protocolConfiguration.providerBundleIdentifier.value_or("");
  auto launcher = launchers_.find(bundle);
  if (launcher == launchers_.end() || !launcher->second) {
    return makeVPNError(VPNErrorCode::connectionFailed,
                        "no tunnel provider is installed for " + bundle);
  }
  // A local reference: a `disconnected` report from inside `startProvider` resets
  // `runtime.launcher`, and the launcher must outlive the call.
  auto running = launcher->second;
  runtime.launcher = running;
  // Set before the provider starts, so a status reported during the call is not overwritten by
  // `connecting`.
  setStatus(identifier, VPNStatus::connecting);
  if (auto started = running->startProvider(request); !started) {
    // Ends the refused start like a reported stop: the launcher is dropped, the reason kept for
    // `lastDisconnectError`, and `disconnected` announced. The caller gets the launcher's own
    // error.
    reportStatus(identifier, VPNStatus::disconnected,
                 makeVPNConnectionError(VPNConnectionErrorCode::providerFailed,
                                        started.error().localizedDescription));
    return started;
  }
  return {};
}

void SystemVpnSessions::stop(const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) return;
  if (!isRunning(it->second.status)) {
    // Nothing runs (always so without a provider); the stop still re-announces the status.
    announce(identifier);
    return;
  }
  auto launcher = it->second.launcher;
  setStatus(identifier, VPNStatus::disconnecting);
  if (launcher) {
    launcher->stopProvider(identifier);
  } else {
    // No launcher will report the end, so it is reported here and the status goes through
    // `disconnecting` to `disconnected` at once.
    reportStatus(identifier, VPNStatus::disconnected, stoppedOnRequestError());
  }
}

}  // namespace ne
