/*
 * Drives the consent flow as a chain of SDK callbacks: request the consent information, load the
 * form, present it, then check the status after it is dismissed. Each step either moves on to the
 * next or falls back to the screen's own consent view, where the user accepts by hand. Both ways
 * end in `acceptButtonPressed`, which stores the set-up flag and replaces the window's root. The
 * callbacks hold the screen strongly until they have run, whereas the buttons are bound through
 * `weak_`.
 */
#include "app/ConsentViewController.h"

#include "core/DeviceCategory.h"
#include "core/SettingsKeys.h"
#include "foundation/Console.h"
#include "sdk/ConsentInformation.h"
#include "sdk/RequestParameters.h"
#include "uikit/Application.h"
#include "uikit/Storyboard.h"
#include "uikit/Window.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

std::string formStatusText(sdk::FormStatus status) {
  switch (status) {
    case sdk::FormStatus::available:
      return "available";
    case sdk::FormStatus::unavailable:
      return "unavailable";
    // Leaves the switch so that the final return also covers a value outside the listed ones.
    case sdk::FormStatus::unknown:
      break;
  }
  return "unknown";
}

void setShown(const std::shared_ptr<ui::View>& view, bool shown) {
  // The outlets may be unset, and the weak ones may have expired by the time they are locked. A
  // null view is skipped, so a missing outlet does not stop the others from being updated.
  if (view) view->setHidden(!shown);
}

}  // namespace

ConsentViewController::ConsentViewController()
    : userDefaults(foundation::UserDefaults::standard().shared_from_this()) {}

std::shared_ptr<ConsentViewController> ConsentViewController::self() {
  // Needs the screen to be owned by a `shared_ptr` already, so it must not be called from the
  // constructor.
  return std::static_pointer_cast<ConsentViewController>(shared_from_this());
}

std::string ConsentViewController::termsAddress() {
  // The path brings its own leading slash, so the site setting has to end without one; otherwise
  // the address would contain two in a row.
  return std::string(build::kMakerSite) + "/terms/";
}

std::string ConsentViewController::privacyAddress() {
  return std::string(build::kMakerSite) + "/privacy/";
}

void ConsentViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The first look is set before the request goes out. If it came after, an answer that arrived at
  // once could show the accept button and then have it hidden again.
  showFirstLook();
  auto wire = [this](const std::shared_ptr<ui::Button>& button,
                     void (ConsentViewController::*action)()) {
    if (button) button->addTarget(weak_.bind(action), ui::ControlEvents::touchUpInside);
  };
  wire(termsOfUseButton, &ConsentViewController::termsButtonPressed);
  wire(privacyButton, &ConsentViewController::privacyButtonPressed);
  wire(acceptButton, &ConsentViewController::acceptButtonPressed);
  startConsentRequest();
}

void ConsentViewController::showFirstLook() {
  setShown(appIcon.lock(), true);
  setShown(appNameTitle.lock(), true);
  setShown(appDescriptionText.lock(), true);
  setShown(termsOfUseButton, false);
  setShown(privacyButton, false);
  setShown(acceptButton, false);
  setShown(consentText1.lock(), false);
  setShown(consentText2.lock(), false);
}

// Does not touch the icon, which stays visible from `showFirstLook`; this method therefore relies
// on that one having run first.
void ConsentViewController::showOwnConsentView() {
  setShown(appNameTitle.lock(), true);
  setShown(appDescriptionText.lock(), true);
  setShown(termsOfUseButton, true);
  setShown(privacyButton, true);
  setShown(acceptButton, true);
  setShown(consentText1.lock(), true);
  setShown(consentText2.lock(), true);
}

void ConsentViewController::startConsentRequest() {
  sdk::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  auto screen = self();  // held until the SDK answers
  sdk::ConsentInformation::shared().requestConsentInfoUpdate(
      parameters, [screen](foundation::OptionalError error) { screen->consentInfoUpdated(error); });
}

// Every outcome that offers the user no form ends on the own consent view, so nobody is left on
// a screen without a way on.
void ConsentViewController::consentInfoUpdated(const foundation::OptionalError& error) {
  if (error) {
    foundation::print("Consent information update failed: " + error->localizedDescription);
    showOwnConsentView();
    return;
  }
  const auto status = sdk::ConsentInformation::shared().formStatus();
  foundation::print("Consent form status: " + formStatusText(status));
  // Both `unavailable` and `unknown` end here; a form is loaded for `available` and nothing else.
  if (status != sdk::FormStatus::available) {
    showOwnConsentView();
    return;
  }
  auto screen = self();
  sdk::ConsentForm::load(
      [screen](std::shared_ptr<sdk::ConsentForm> form, foundation::OptionalError loadError) {
        screen->consentFormLoaded(form, loadError);
      });
}

void ConsentViewController::consentFormLoaded(const std::shared_ptr<sdk::ConsentForm>& form,
                                              const foundation::OptionalError& error) {
  if (error) {
    foundation::print("Consent form could not be loaded: " + error->localizedDescription);
    showOwnConsentView();
    return;
  }
  // Looked at after the form has loaded, because an available form does not mean that consent is
  // needed. Consent obtained earlier also ends here, and the user then goes on with the accept
  // button.
  if (sdk::ConsentInformation::shared().consentStatus() != sdk::ConsentStatus::required) {
    foundation::print("No consent required");
    showOwnConsentView();
    return;
  }
  foundation::print("Consent required: showing the consent form");
  // Covers a load that reports neither an error nor a form, which would otherwise be dereferenced
  // below.
  if (!form) {
    showOwnConsentView();
    return;
  }
  auto screen = self();
  // The dismissal error is dropped on purpose of the check that follows: `consentFormDismissed`
  // judges by the consent status alone.
  form->present(screen, [screen](foundation::OptionalError) { screen->consentFormDismissed(); });
}

void ConsentViewController::consentFormDismissed() {
  if (sdk::ConsentInformation::shared().consentStatus() != sdk::ConsentStatus::obtained) {
    showOwnConsentView();
    return;
  }
  foundation::print("Consent obtained");
  // Takes the same path as a tap on the button, so the flag and the change of root are handled in
  // one place.
  acceptButtonPressed();
}

void ConsentViewController::acceptButtonPressed() {
  // Despite its name, the key holds true once the first run is over; `SceneDelegate` reads it in
  // that sense. It is stored before the window and storyboard checks, so even if one of those
  // returns early, the next launch skips the consent screen.
  userDefaults->set(Constants::isFirstRun, true);
  userDefaults->synchronize();

  auto view = viewIfLoaded();
  auto window = view ? view->window() : nullptr;
  if (!window) return;
  auto main = ui::Storyboard::named("Main");
  auto screen = main ? main->instantiateViewController(
                           deviceCategory() == DeviceCategory::iPhone6 ? "MainVCFor6s" : "MainVC")
                     : nullptr;
  if (!screen) return;
  // Replaces the root instead of presenting on top, so there is no consent screen underneath to go
  // back to.
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
}

void ConsentViewController::termsButtonPressed() {
  openExternalUrl(termsAddress());
}

void ConsentViewController::privacyButtonPressed() {
  openExternalUrl(privacyAddress());
}

void ConsentViewController::openExternalUrl(const std::string& address) {
  if (address.empty()) return;
  auto& application = ui::Application::shared();
  if (application.canOpenURL(address)) application.openURL(address, {}, nullptr);
}

}  // namespace velquor
