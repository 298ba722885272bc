#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdvancedView.h"
#include "CustomDnsPopupView.h"
#include "DeleteCustomDnsPopupView.h"
#include "HelpView.h"
#include "RateUsView.h"
#include "SpeedTestView.h"
#include "VpnPageView.h"
#include "components/StyledViews.h"
#include "core/DeviceCategory.h"
#include "core/DnsConnection.h"
#include "core/DnsServer.h"
#include "core/DnsServerModel.h"
#include "core/ServerListModel.h"
#include "core/VPNServerListViewModelDelegate.h"
#include "core/VpnConnection.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/WeakFactory.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/VPNStatus.h"
#include "screens/AfterConnectionDelegate.h"
#include "screens/ConnectedViewController.h"
#include "screens/DisconnectedViewController.h"
#include "screens/MainViewControllerDelegate.h"
#include "screens/ServerListViewControllerDelegate.h"
#include "sdk/AdDelegate.h"
#include "sdk/DropDown.h"
#include "sdk/InterstitialAd.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Button.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/StackView.h"
#include "uikit/TextField.h"
#include "uikit/ViewController.h"

namespace velquor {

// Values shared beside the main screen, one each per app process (a relaunch starts afresh).
// The DNS configuration's manager, the DNS connection's: the saved configuration described
// "Velquor", or a fresh one.
std::shared_ptr<ne::TunnelProviderManager>& dnsManager();
// The VPN page's connection clock.
foundation::Timer& vpnTimer();

// The app's main screen: its own view is the DNS tab, and it owns the other tabs, the popups,
// the resolver list and the DNS apply and removal. Made from the storyboard "Main" ("MainVC",
// or "MainVCFor6s" on 667-point phones).
class MainViewController : public ui::ViewController,
                           public ui::TextFieldDelegate,
                           public HelpViewDelegate,
                           public RateUsViewDelegate,
                           public AdvancedViewDelegate,
                           public DeleteCustomDnsPopupViewDelegate,
                           public AfterConnectionDelegate,
                           public MainViewControllerDelegate,
                           public CustomDnsPopupViewDelegate,
                           public sdk::AdDelegate,
                           public VPNServerListViewModelDelegate,
                           public ServerListViewControllerDelegate,
                           public SpeedTestViewDelegate,
                           public VpnPageViewDelegate,
                           public VpnConnectionDelegate,
                           public DnsConnectionDelegate {
 public:
  static constexpr const char* kManualEntryName = DnsServer::kManualEntryName;

  MainViewController();
  ~MainViewController() override;

  // DNS tab outlets.
  std::shared_ptr<ui::Label> headerLabel;
  std::shared_ptr<ui::Button> menuButton;
  std::weak_ptr<ui::Button> shareButton;
  std::shared_ptr<ui::Label> chooseLabel;
  std::shared_ptr<ui::View> selectDnsButton;
  std::shared_ptr<ui::Label> selectedDnsLabel;
  std::shared_ptr<CustomButton> startButton;
  std::shared_ptr<ui::Label> connectionLabel;
  std::weak_ptr<ui::Button> helpButton;
  std::weak_ptr<ui::LayoutConstraint> connectedButtonTopConstraint;
  std::weak_ptr<ui::Label> connectedLabel;
  std::shared_ptr<ui::Button> downArrow;
  std::shared_ptr<ui::View> line;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator;
  std::weak_ptr<CustomButton> promotionButton;

  // Manual entry outlets.
  std::shared_ptr<CustomView> dnsFirstView;
  std::shared_ptr<ui::LayoutConstraint> dnsFirstViewTrailingConstraint;
  std::shared_ptr<ui::Label> dnsFirstLabel;
  std::shared_ptr<ui::TextField> dnsFirstTextField;
  std::shared_ptr<CustomView> dnsLastView;
  std::shared_ptr<ui::Label> dnsLastLabel;
  std::shared_ptr<ui::TextField> dnsLastTextField;
  std::shared_ptr<CustomView> dnsV6FirstView;
  std::shared_ptr<ui::Label> dnsV6FirstLabel;
  std::shared_ptr<ui::TextField> dnsV6FirstTextField;
  std::shared_ptr<CustomView> dnsV6SecondView;
  std::shared_ptr<ui::Label> dnsV6SecondLabel;
  std::shared_ptr<ui::TextField> dnsV6SecondTextField;
  std::shared_ptr<ui::Label> enableV6Label;
  const std::shared_ptr<ui::Button>& enableV6CheckButton() const { return enableV6CheckButton_; }
  // Every assignment gives the box its ellipse image.
  void setEnableV6CheckButton(std::shared_ptr<ui::Button> button);

  // Bottom bar outlets.
  std::weak_ptr<ui::ImageView> tabbarImage;
  std::weak_ptr<ui::StackView> tabbarStackView;
  std::weak_ptr<ui::StackView> newVelquorView;
  std::weak_ptr<ui::ImageView> newVelquorLogoImage;
  std::weak_ptr<ui::Button> newVelquorButton;
  std::weak_ptr<ui::StackView> newVpnButtonView;
  std::weak_ptr<ui::ImageView> vpnButtonImage;
  std::weak_ptr<ui::Button> vpnButton;
  std::weak_ptr<ui::StackView> newSpeedTestView;
  std::weak_ptr<ui::ImageView> newSpeedTestViewImage;
  std::weak_ptr<ui::Button> newSpeedTestViewButtonLabel;
  std::weak_ptr<ui::StackView> newAdvancedView;
  std::weak_ptr<ui::ImageView> newAdvancedViewImage;
  std::weak_ptr<ui::Button> newAdvanvedViewButtonLabel;

  // Stored state.
  std::string lastPressedButton;
  std::shared_ptr<HelpView> helpPopupView;
  std::shared_ptr<SpeedTestView> speedTestView;
  std::shared_ptr<VpnPageView> vpnView;
  std::shared_ptr<AdvancedView> advancedView;
  std::shared_ptr<DeleteCustomDnsPopupView> deleteDnsPopupView;
  std::shared_ptr<CustomDnsPopupView> customDNSPopupView;
  std::shared_ptr<ui::Button> reloadButton;
  std::shared_ptr<RateUsView> ratePopupView;
  double retryInterstitialAttempt = 0;
  std::shared_ptr<sdk::InterstitialAd> interstitialAd;
  std::string vpnDescription = "Velquor";
  std::shared_ptr<sdk::DropDown> dropDown;
  DnsServerModel dnsServerModel;
  // The model's list, decoded on first use; later replaced from the stored lists.
  std::vector<DnsServer>& dnsServersArray() { return dnsServerModel.dnsArray(); }
  // The names live in the drop-down, its data source.
  const std::vector<std::string>& dnsServersNameArray() const { return dropDown->dataSource(); }
  // Takes the stored lists again (the popups, the speed test and the Advanced tab change them)
  // and reloads the drop-down.
  void reloadDnsLists();
  std::shared_ptr<foundation::UserDefaults> userDefaults;
  DeviceCategory device;
  // The chosen entry as the lists hold it now (they are searched by its name whenever they
  // change); the manual entry's addresses are the typed ones.
  std::optional<DnsServer> selectedDns;
  bool isConnecting = false;
  // A resolver is applied: what the DNS connection says the system applies (before launch has
  // read the system's configuration, the record).
  bool isConnected() const;
  bool isRateUsButtonPressed = false;
  std::optional<std::string> fragvaultVPNUrl;
  std::optional<std::string> wardmereVPNUrl;
  std::optional<std::string> linkhavenUrl;
  // The VPN configuration, its status, the chosen server and the request under way; the page
  // renders it.
  std::shared_ptr<VpnConnection> vpnConnection = VpnConnection::create();
  std::string vpnPassTime;
  std::shared_ptr<ConnectedViewController> connectedVC;
  std::int64_t adCount = 0;
  std::shared_ptr<DisconnectedViewController> disconnectedVC;

  // Screen life.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void appMovedToForeground();
  void refreshConsent();
  void presentNewVpnFeaturePopup();

  // Bottom bar and overlays.
  void layoutOverlays();
  void popupDidClose() override;
  void hideTabBar() override;
  // After a VPN connect, a start error and a disconnect; the two are the same.
  void showTabBarAfterVpnAction();
  void showTabBarAfterVpnDisconnect();
  void dismissKeyboard();
  void menuButtonPressed() override;
  void mainViewButtonImagePressed() override;
  void vpnViewButtonImagePressed() override;
  void speedTestButtonPressed();
  void advancedButtonViewPressed();
  void followButtonPressed();
  void shareButtonPressed();
  void reloadButtonPressed();

  // The speed test and the user's own resolvers.
  void addCustomDnsOrShare() override;
  void requestSpeedTest() override;
  void selectDnsServer(const std::string& name) override;
  // The user's own resolver popup: add mode without an entry, update mode with one.
  void openCustomDnsPopup(const std::optional<DnsServer>& entry);
  void didSaveCustomDns(const DnsServer& entry, bool isUpdate) override;
  void closeCustomDnsPopup() override;

  // Help and rating popups.
  void helpButtonPressed();
  void closeHelpPopUpView();
  void hideHelpPopup() override;
  void presentRateView(ui::Control* sender);
  void closeRateRunDNS();
  void closeRateUsView() override;
  void rateUsDidRate(int tag) override;

  // The advanced tab's popups and the deletion of an own entry from every list.
  void showAddCustomDnsPopup() override;
  void showUpdateCustomDnsPopup(const DnsServer& entry) override;
  void confirmDeleteCustomDns(const DnsServer& entry) override;
  void deleteCustomDnsConfirmed(const DnsServer& entry) override;
  void hideDeleteDnsPopup() override;

  // DNS apply and removal.
  void startButtonPressed();
  void promotionButtonPressed();
  void connectManualDns();
  void connectDns();
  void disconnectDns();
  void configureDnsManager();
  void dnsSaveCompleted(const foundation::OptionalError& error);
  void dnsDisableCompleted(const foundation::OptionalError& error);
  void dnsReconfigureCompleted(const foundation::OptionalError& error);
  void logDnsLoadError(const foundation::OptionalError& error);
  void logDnsState();
  // What the DNS connection tells the tab.
  void dnsPhaseDidChange(DnsPhase from, DnsPhase to,
                         const foundation::OptionalError& error) override;
  void makeDnsConnectedViewController();
  void makeDnsDisconnectedViewController();
  void presentConnectedScreen();
  void presentDisconnectedScreen();
  template <typename Screen>
  void presentResultScreen(const std::shared_ptr<Screen>& screen);

  // The resolver list.
  void setupDnsList();
  void dnsListSelected(std::size_t index, const std::string& item);
  void dnsListCancelled();
  void restoreDnsSelection();
  // Shows again what the system's saved DNS configuration applies, once launch has read it.
  void followSystemDnsState();
  // After the list lost an entry: the choice keeps its row by name; a deleted choice that is not
  // applied falls back to the list's first entry, stored (an applied one waits for its removal).
  void keepSelectionInList();
  void selectDnsButtonPressed();

  // Manual entry and the IPv6 option.
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void textFieldChanged(ui::TextField& sender);
  void enableV6CheckButtonPressed(ui::Button& sender);
  // Shows its own alert and answers false when an address is refused; a missing argument is read
  // from the third or fourth field.
  bool validateDnsV6Fields(const std::optional<std::string>& first,
                           const std::optional<std::string>& second);
  static bool isValidIPv6(const std::string& text);
  static bool isValidIPv4(const std::string& text);

  // The DNS tab's connection look.
  void showDnsNotConnected();
  void showDnsConnecting();
  void applyConnectionState(double duration);
  void updateDnsFieldColors(ui::Color colour);

  // Full-screen advertisements.
  void loadInterstitialAd();
  void createAdWithDelay() override;
  void createAd();
  void didLoadAd(const sdk::Ad& ad) override;
  void didFailToLoadAd(const std::string& adUnitIdentifier,
                       const foundation::Error& error) override;

  // VPN tunnel control: the work is the connection's (`vpnConnection`).
  void startOrStopVpn();
  // What the connection tells the page.
  void vpnRequestWillBegin() override;
  // VPN status display, connection clock and best location: the page renders what the
  // connection derived.
  void vpnDisplayDidChange(const VpnDisplay& display) override;
  void vpnConnectDidFail(const foundation::Error& error) override;
  void playVpnButtonAnimation();
  void restoreVpnCountry();
  void pickBestLocationServer();
  void timerAction();
  static std::string formatElapsed(long seconds);
  void serverListDidLoad() override;
  void startServerListFetch();

  // VPN page actions and server choice.
  void openServerList() override;
  void vpnActionRequested() override;
  void beginVpnToggle();
  void selectQuickAccessServer(const std::shared_ptr<ServerListModel>& server,
                               const std::string& label) override;
  void selectVpnServer(const std::shared_ptr<ServerListModel>& server) override;
  void selectBestLocationServer(const std::shared_ptr<ServerListModel>& server) override;
  // The one body of the three choices: the page shows the choice, the connection takes it, and
  // a tunnel that is up reconnects with it.
  void chooseServer(const std::shared_ptr<ServerListModel>& server, VpnConnection::Choice choice,
                    const std::optional<std::string>& label);
  void reconnectVpn();
  void resetVpnTab();
  void makeVpnConnectedViewController();
  void makeVpnDisconnectedViewController();
  void presentConnectedResult();

 private:
  // The bar's items, in their order on the bar.
  enum class Tab { dns, vpn, speedTest, advanced };
  // One item active, the other three inactive.
  void showActiveTab(Tab active);
  // Lays a tab's content over the DNS page, transparent and in front.
  void placeTabContent(ui::View& tab, const std::shared_ptr<ui::View>& content,
                       bool centreVertically);
  // The drop-down's arrow in the colour of the connection state.
  void showConnectionArrow();
  bool speedTestResultsVisible() const;
  // The system kept what it had: the alert saying so, for a configuration it already held.
  void showDnsChangeNotSaved(const foundation::OptionalError& error);
  // A refused apply: the app goes idle, the alert, the log line.
  void dnsApplyRefused(const foundation::OptionalError& error);
  // Re-applies the chosen entry while one is applied, with the IPv6 option as it stands.
  void reapplySelection();
  // The choice follows the lists after they changed: found again by its name.
  void refreshSelection();
  // The entry the system applies becomes the choice, with its addresses in the fields.
  void chooseAppliedEntry();
  // The entry a row of the list stands for: the one of its name.
  std::optional<DnsServer> entryForRow(std::size_t index, const std::string& name);
  std::shared_ptr<MainViewController> self();
  // Binds a method as an action; it runs only while the screen exists. Needs the screen shared.
  std::function<void()> action(void (MainViewController::*method)());
  // Green while a resolver is applied, blue otherwise.
  ui::Color connectionColour() const;
  bool ipv6Enabled() const;
  // Stores the list's selected item under "selectedDns"; no selection removes the key.
  void storeSelectedItem();
  // Fills the address fields from an entry as the IPv6 option lays them out.
  void fillFields(const DnsServer& entry);
  // The entry becomes the choice: its row (when given), its name and its addresses.
  void chooseEntry(const DnsServer& entry, std::optional<std::size_t> row);
  void setDnsTabAlpha(double alpha);
  // The country label and flag.
  void showCountry(const VpnDisplay::Country& country);
  void setVpnControlsInteraction(bool enabled);
  void setVpnStatusText(const std::string& text, std::optional<ui::Color> colour);
  void setVpnActionImage(const char* name);
  void fadeVpnPageControls();
  // Hands the flag view's remote image loader the address, when it is a URL.
  void loadFlag(const std::optional<std::string>& address);
  std::shared_ptr<ui::Button> enableV6CheckButton_;
  // The restore replays the IPv6 option; that replay applies nothing.
  bool restoringDns_ = false;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> overlayConstraints_;

  // Callbacks reach the screen only while it exists.
  foundation::WeakFactory<MainViewController> weak_{this};
};

}  // namespace velquor
