/*
 * Builds the main screen's popups and tab pages, then connects controls, text fields,
 * notifications and VPN status to the screen's methods. The constructor only prepares views,
 * because no shared pointer owns the screen yet; viewDidLoad does the wiring that needs one and
 * then starts the server list fetch. Control, gesture and notification callbacks are bound through
 * weak_, so they do not keep the screen alive. Consent is refreshed on load, on each appearance
 * and on return to the foreground. The DNS manager and the VPN timer are reached through free
 * functions, not through a screen instance.
 */
#include "MainViewController.h"

#include "core/ConnectionManager.h"
#include "core/ServerListState.h"
#include "core/VPNServerListViewModel.h"
#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"
#include "sdk/ConsentForm.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Application.h"
#include "uikit/Storyboard.h"
#include "uikit/TapGestureRecognizer.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

// State that belongs to the process rather than to one screen, so the timer does not end with a
// controller.
struct MainScreenShared {
  foundation::Timer vpnTimer;
};

MainScreenShared& shared() {
  return foundation::processShared<MainScreenShared>();
}

std::optional<std::string> schemeUrl(const char* scheme) {
  if (!scheme || !*scheme) return std::nullopt;
  return std::string(scheme) + "://";
}

// A full-window popup starts out of sight; taps on its panel are swallowed, so that only taps on
// the background (bound once the screen loads) close it.
void preparePopup(ui::View& content, const std::shared_ptr<ui::View>& panel) {
  content.setTranslatesAutoresizingMaskIntoConstraints(false);
  if (panel) panel->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
  content.setAlpha(0);
}

}  // namespace

// Returns a reference into the shared connection, so assigning to the result replaces the manager
// for its other users too.
std::shared_ptr<ne::TunnelProviderManager>& dnsManager() {
  return DnsConnection::shared().manager();
}
foundation::Timer& vpnTimer() {
  return shared().vpnTimer;
}
// Nothing here may call self(): shared_from_this throws until a shared_ptr owns the object.
// Gestures and targets that lead back to the screen therefore wait for viewDidLoad.
MainViewController::MainViewController() : device(deviceCategory()) {
  helpPopupView = std::make_shared<HelpView>();
  preparePopup(*helpPopupView->contentView, helpPopupView->popUpView.lock());

  speedTestView = std::make_shared<SpeedTestView>();
  vpnView = std::make_shared<VpnPageView>();
  advancedView = std::make_shared<AdvancedView>();
  for (ui::View* content : {speedTestView->contentView.get(), vpnView->contentView.get(),
                            advancedView->contentView.get()}) {
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
  }

  // This popup skips preparePopup because its own constructor already puts the tap-swallowing
  // recogniser on its card; only the layout flag and the zero alpha are left to set.
  deleteDnsPopupView = std::make_shared<DeleteCustomDnsPopupView>();
  deleteDnsPopupView->contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
  deleteDnsPopupView->contentView->setAlpha(0);
  customDNSPopupView = std::make_shared<CustomDnsPopupView>();
  customDNSPopupView->contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
  customDNSPopupView->contentView->setAlpha(0);

  reloadButton = std::make_shared<ui::Button>();
  reloadButton->setIdentifier("reloadButton");
  reloadButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::LayoutConstraint::activate({reloadButton->widthAnchor().constraintEqualToConstant(76),
                                  reloadButton->heightAnchor().constraintEqualToConstant(76)});
  reloadButton->setImage(ui::Image::named("reload"));
  reloadButton->setHidden(true);

  ratePopupView = std::make_shared<RateUsView>();
  preparePopup(*ratePopupView->contentView, ratePopupView->popUpView.lock());

  dropDown = std::make_shared<sdk::DropDown>();
  userDefaults = foundation::UserDefaults::standard().shared_from_this();
  fragvaultVPNUrl = schemeUrl(build::kFragvaultUrlScheme);
  wardmereVPNUrl = schemeUrl(build::kWardmereUrlScheme);
  linkhavenUrl = schemeUrl(build::kLinkhavenUrlScheme);
}

// Removes the foreground observer, which viewDidLoad registered with this object as its owner.
MainViewController::~MainViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// The base class hands out a pointer to its own type, hence the cast. Call it only while a
// shared_ptr owns the screen, so not from the constructor or destructor.
std::shared_ptr<MainViewController> MainViewController::self() {
  return std::static_pointer_cast<MainViewController>(shared_from_this());
}

std::function<void()> MainViewController::action(void (MainViewController::*method)()) {
  return weak_.bind(method);
}

// Only the image is set here. The press handler is attached in viewDidLoad, so the button has to
// be in place before that runs.
void MainViewController::setEnableV6CheckButton(std::shared_ptr<ui::Button> button) {
  enableV6CheckButton_ = std::move(button);
  if (enableV6CheckButton_) enableV6CheckButton_->setImage(ui::Image::named("checkbox-ellipse"));
}

void MainViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto screen = self();

  view()->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>(action(&MainViewController::dismissKeyboard)));
  helpPopupView->contentView->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>(action(&MainViewController::closeHelpPopUpView)));
  ratePopupView->contentView->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>(action(&MainViewController::closeRateRunDNS)));

  for (const auto& field :
       {dnsFirstTextField, dnsLastTextField, dnsV6FirstTextField, dnsV6SecondTextField}) {
    if (!field) continue;
    field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(screen));
    // The handler is registered for the whole group of editing events, so textFieldChanged also
    // runs when editing begins or ends, not just when the text changes.
    field->addTarget(weak_.bind([](MainViewController& self, ui::Control& sender) {
      if (auto* field = dynamic_cast<ui::TextField*>(&sender)) self.textFieldChanged(*field);
    }),
                     ui::ControlEvents::allEditingEvents);
  }

  setupDnsList();

  // These two helpers capture a raw this, which is fine because they run only inside viewDidLoad;
  // what they register is the weak binding from action(). Both skip a null control or view, so a
  // missing outlet just stays inactive.
  auto onTouchUp = [this](const std::shared_ptr<ui::Control>& control,
                          void (MainViewController::*method)()) {
    if (control) control->addTarget(action(method), ui::ControlEvents::touchUpInside);
  };
  auto onTap = [this](const std::shared_ptr<ui::View>& target,
                      void (MainViewController::*method)()) {
    if (target)
      target->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(action(method)));
  };
  onTouchUp(shareButton.lock(), &MainViewController::shareButtonPressed);
  onTap(selectDnsButton, &MainViewController::selectDnsButtonPressed);
  onTouchUp(startButton, &MainViewController::startButtonPressed);
  onTouchUp(promotionButton.lock(), &MainViewController::promotionButtonPressed);
  onTouchUp(menuButton, &MainViewController::menuButtonPressed);
  if (enableV6CheckButton_) {
    // This handler needs the button that was pressed, which onTouchUp cannot pass on because it
    // takes methods without arguments.
    enableV6CheckButton_->addTarget(weak_.bind([](MainViewController& self, ui::Control& sender) {
      if (auto* box = dynamic_cast<ui::Button*>(&sender)) self.enableV6CheckButtonPressed(*box);
    }),
                                    ui::ControlEvents::touchUpInside);
  }
  onTouchUp(helpButton.lock(), &MainViewController::helpButtonPressed);
  onTap(newVelquorView.lock(), &MainViewController::mainViewButtonImagePressed);
  onTap(newVpnButtonView.lock(), &MainViewController::vpnViewButtonImagePressed);
  onTouchUp(reloadButton, &MainViewController::reloadButtonPressed);
  onTap(newSpeedTestView.lock(), &MainViewController::speedTestButtonPressed);
  onTap(newAdvancedView.lock(), &MainViewController::advancedButtonViewPressed);

  auto& center = foundation::NotificationCenter::defaultCenter();
  auto foreground = action(&MainViewController::appMovedToForeground);
  center.addObserver(
      ui::Application::willEnterForegroundNotification, nullptr,
      [foreground](const foundation::Notification&) { foreground(); }, this);

  startServerListFetch();
  // The VPN page answers to this screen from the start; opening its tab sets the same delegate.
  vpnView->delegate = std::static_pointer_cast<VpnPageViewDelegate>(screen);

  // The time label stays invisible until there is a connection whose time it can show.
  if (vpnConnection->status != ne::VPNStatus::connected) {
    if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  }
  if (userDefaults->boolForKey("didUserGoVpnPage")) {
    if (auto image = vpnButtonImage.lock()) image->setImage(ui::Image::named("vpnGray"));
  }

  // The delegate is set before observing and loading start, so that a status reported by either
  // can already reach this screen.
  vpnConnection->delegate = std::static_pointer_cast<VpnConnectionDelegate>(screen);
  vpnConnection->observeStatus();
  vpnConnection->loadCurrentManager();

  pickBestLocationServer();
  restoreVpnCountry();

  if (!userDefaults->boolForKey("didUserSeeVpnPopup")) {
    // While viewDidLoad runs the view is not yet in a window, so presenting from it is too early;
    // the short delay lets the screen come up first.
    foundation::MainQueue::asyncAfter(0.1, action(&MainViewController::presentNewVpnFeaturePopup));
  }

  refreshConsent();
}

void MainViewController::presentNewVpnFeaturePopup() {
  auto storyboard = ui::Storyboard::named("VpnPopup");
  // A missing storyboard and a missing controller both end as a null popup, so the one check below
  // covers both.
  auto popup =
      storyboard ? storyboard->instantiateViewController("NewVpnFeatureViewController") : nullptr;
  // Without the popup the bar must stay: hiding it would leave nothing to bring it back.
  if (!popup) return;
  // With a custom presentation style the main screen's view stays visible behind the popup, so the
  // tab bar and reload button are hidden by hand.
  popup->modalPresentationStyle = ui::ModalPresentationStyle::custom;
  popup->modalTransitionStyle = ui::ModalTransitionStyle::crossDissolve;
  if (auto image = tabbarImage.lock()) image->setHidden(true);
  if (auto stack = tabbarStackView.lock()) stack->setHidden(true);
  reloadButton->setHidden(true);
  present(popup, true);
}

void MainViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto promotion = promotionButton.lock()) {
    promotion->setHidden(true);
    promotion->setAlpha(0);
  }
  refreshConsent();
  layoutOverlays();
}

// Layout passes can come many times, so the changes for single devices assign fixed values instead
// of adding to the current ones; repeating them has no further effect.
void MainViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  layoutOverlays();
  if (device == DeviceCategory::iPhone12ProMax) {
    if (auto constraint = connectedButtonTopConstraint.lock()) constraint->setConstant(75);
  } else if (device == DeviceCategory::iPhone12Mini) {
    if (auto image = tabbarImage.lock()) image->setContentMode(ui::ContentMode::top);
  }
}

// Returning from the background does not trigger viewWillAppear, so the promotion reset and the
// consent refresh are repeated here.
void MainViewController::appMovedToForeground() {
  if (auto promotion = promotionButton.lock()) {
    promotion->setHidden(true);
    promotion->setAlpha(0);
  }
  refreshConsent();
}

// Runs in three steps, each started by the one before: update the consent information, load a form
// if one is available, present it if consent is still required. An error in either of the first
// two ends the chain quietly, and the next refresh starts again from the beginning.
void MainViewController::refreshConsent() {
  // Bound weakly because the form arrives later, when the screen may already be gone.
  auto loaded = weak_.bind([](MainViewController& self, std::shared_ptr<sdk::ConsentForm> form,
                              foundation::OptionalError error) {
    if (error) return;
    // An available form does not mean that consent is needed, so the status is checked separately
    // before the user is interrupted.
    if (sdk::ConsentInformation::shared().consentStatus() != sdk::ConsentStatus::required || !form)
      return;
    form->present(self.self(), [](foundation::OptionalError) {
      (void)sdk::ConsentInformation::shared().consentStatus();
    });
  });
  sdk::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  sdk::ConsentInformation::shared().requestConsentInfoUpdate(
      parameters, [loaded](foundation::OptionalError error) {
        if (error) return;
        if (sdk::ConsentInformation::shared().formStatus() != sdk::FormStatus::available) return;
        sdk::ConsentForm::load(loaded);
      });
}

// The list downloads once per launch; the screen hears when it is there.
void MainViewController::startServerListFetch() {
  auto viewModel = std::make_shared<VPNServerListViewModel>();
  serverListViewModel() = viewModel;
  // Set before the fetch begins, so that the result has a screen to report to.
  viewModel->delegate = std::static_pointer_cast<VPNServerListViewModelDelegate>(self());
  viewModel->fetchServerList();
}

}  // namespace velquor
