#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerListModel.h"
#include "VpnConnectionDelegate.h"
#include "VpnDisplay.h"
#include "foundation/Error.h"
#include "foundation/RunLoop.h"
#include "foundation/Sensitive.h"
#include "foundation/WeakFactory.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/VPNStatus.h"

namespace velquor {

const char* description(VpnPhase phase);

// The status names the VPN log lines use.
std::string description(ne::VPNStatus status);

// The lines of a configuration text: split at newlines, trimmed, empty ones dropped.
std::vector<std::string> configurationLines(const std::string& text);

// The app's one VPN configuration and its lifecycle: finding it among the saved ones, building
// its protocol from the chosen server, saving, starting and stopping, the six ticks that finish
// a start or a stop, the bound within which a started tunnel must come up, and the system's
// status of that configuration (never another one's).
class VpnConnection : public std::enable_shared_from_this<VpnConnection> {
 public:
  using Completion = std::function<void(const foundation::OptionalError&)>;
  using ProtocolMaker = std::function<std::shared_ptr<ne::TunnelProviderProtocol>()>;
  enum class Choice { listed, quickAccess, bestLocation };

  static constexpr std::int64_t kFinishingTicks = 6;
  // Seconds from the start request (or from the moment a launch finds the tunnel connecting)
  // within which the tunnel must be up. A server that answers completes its handshake in a few
  // round trips, well inside this even on a slow link; one that does not answer would otherwise
  // keep the engine retrying for as long as it likes while the page waits.
  static constexpr double kConnectBound = 30;

  static std::shared_ptr<VpnConnection> create();
  ~VpnConnection();
  // From now on the system's status announcements reach the connection.
  void observeStatus();

  std::weak_ptr<VpnConnectionDelegate> delegate;

  // The configuration and the last status read of it.
  std::shared_ptr<ne::TunnelProviderManager> currentManager;
  ne::VPNStatus status = ne::VPNStatus::invalid;

  const VpnRequests& requests() const { return requests_; }
  // How the chosen server was chosen.
  Choice choice() const { return choice_; }
  VpnPhase phase() const { return phase_; }
  bool connectUnderWay() const {
    return phase_ == VpnPhase::saving || phase_ == VpnPhase::starting;
  }

  // The chosen server and its configuration text, which stays sensitive until the protocol
  // build writes it for the engine.
  const std::shared_ptr<ServerListModel>& selectedServer() const { return selectedServer_; }
  const foundation::Sensitive<std::string>& configuration() const { return configuration_; }
  void select(const std::shared_ptr<ServerListModel>& server, Choice choice);
  // The user chose a server: it is selected, and the page names it as `label`.
  void choose(const std::shared_ptr<ServerListModel>& server, Choice choice,
              const std::optional<std::string>& label);
  // The pick when nothing else chose: the kept configuration, else the best location of the
  // list; an empty list leaves no configuration.
  void pickBestLocationServer();

  // The status in memory until the system says otherwise (a DNS apply that stopped the tunnel).
  void assumeStatus(ne::VPNStatus assumed);
  // A DNS apply stopped the tunnel: the page shows it down, its clock starting over.
  void resetAfterDnsApply();

  // The country the stored choice names (what a relaunch shows).
  VpnDisplay::Country storedCountry() const;

  // The user tapped the VPN button: the page says what the tap begins. The request itself is
  // `startOrStopVpn`.
  void tapped();
  // The request sequence.
  void startOrStopVpn();
  void toggleVpnConnection();
  void reloadCurrentManager(const ne::TunnelProviderManager::Managers& managers,
                            const foundation::OptionalError& error,
                            const Completion& completion = {});
  void loadCurrentManager(Completion completion = {});
  void connectVpn();
  void configureStartVpn();
  void applyTunnelProtocolAndSave(const foundation::OptionalError& error,
                                  const ProtocolMaker& maker, const Completion& completion);
  void reloadAfterSave(const foundation::OptionalError& error, const Completion& completion);
  void startVpnAfterSave(const foundation::OptionalError& error);
  void startVpnTunnel();
  void disconnectVpn();
  void stopVpnTunnel();
  void stopTunnelAfterReload(const foundation::OptionalError& error);
  std::shared_ptr<ne::TunnelProviderProtocol> buildTunnelProtocol();
  void adRequestTimerAction();
  void adRequestDisTimerAction();
  // A chosen server replaces the running tunnel: it is stopped, and a connect follows.
  void reconnect();

  // The system announced a status change; `session` is whose (nullptr: unknown).
  void statusDidChange(const void* session);

 private:
  struct Key {};

 public:
  explicit VpnConnection(Key) {}

 private:
  void setPhase(VpnPhase to);
  // Tells the page, then does what the display leaves to the connection.
  void show(const VpnDisplay& display);
  void showStatus();
  // The stored side of the choice and the clock, all in one place: what a protocol build keeps,
  // what a disconnect forgets, and the clock's start.
  void keepChoice();
  void keepBestLocation();
  void forgetChoice();
  // A disconnect tap drops the stored flag a few seconds later.
  void forgetFlagSoon();
  void restartClock();
  // The DNS tab's "time" starts over with every VPN request.
  void zeroTime();
  void keepFirstConnect();
  std::optional<std::string> keptConfiguration() const;
  // One tick of a finishing timer; `last` at the sixth.
  void showTick(bool last);
  // The phase a status of our own configuration moves the connection to.
  void followStatus();
  void beginConnectBound();
  void connectBoundReached();
  void endConnectBound();
  // The tunnel ended without a stop of ours: a refused start, an engine that gave up, a
  // configuration the system disabled because another was enabled.
  void onSessionEnded(VpnPhase was);
  foundation::Timer everySecond(void (VpnConnection::*method)());
  template <typename F>
  void tell(F&& f);

  VpnPhase phase_ = VpnPhase::idle;
  VpnRequests requests_;
  Choice choice_ = Choice::listed;
  // What the page names for the chosen server, until the next choice.
  std::optional<VpnDisplay::Country> shown_;
  std::shared_ptr<ServerListModel> selectedServer_;
  foundation::Sensitive<std::string> configuration_;
  foundation::Timer AdTimer;
  foundation::Timer AdDisTimer;
  std::int64_t AdSeconds = 0;
  std::int64_t AdDisSeconds = 0;
  foundation::Timer connectBound_;
  foundation::WeakFactory<VpnConnection> weak_{this};
};

}  // namespace velquor
