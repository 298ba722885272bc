/*
 * Wires the menu's buttons and opens what each leads to: another screen, a web page or the about
 * popup laid over the menu's own view. Loading hides the privacy entries and asks the consent SDK
 * whether they are needed; its answer, which may come later, decides whether they show. The about
 * view is kept between openings and gets the menu as its delegate, whose methods here open the
 * legal pages, the licences or the login, or close the popup. Button, gesture and consent
 * callbacks are bound through weak_, so they don't keep a closed menu alive.
 */
#include "MenuViewController.h"

#include "OpenUrlIfPossible.h"
#include "screens/CustomAcknowListViewController.h"
#include "screens/PrivacySettingsVC.h"
#include "sdk/ConsentInformation.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/NavigationController.h"
#include "uikit/Storyboard.h"
#include "uikit/TapGestureRecognizer.h"
#include "velquor/BuildSettings.h"

namespace velquor {

// Works only while a shared_ptr owns the menu, as shared_from_this() demands.
std::shared_ptr<MenuViewController> MenuViewController::self() {
  return std::static_pointer_cast<MenuViewController>(shared_from_this());
}

void MenuViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto onTouchUp = [&](const std::shared_ptr<ui::Button>& button,
                       void (MenuViewController::*method)()) {
    // An outlet may be empty or its weak button already gone; it is then skipped without a target.
    if (button) button->addTarget(weak_.bind(method), ui::ControlEvents::touchUpInside);
  };
  onTouchUp(feedbackButton.lock(), &MenuViewController::feedbackButtonPressed);
  onTouchUp(feedbackIcon.lock(), &MenuViewController::feedbackButtonPressed);
  onTouchUp(aboutButton, &MenuViewController::aboutButtonPressed);
  onTouchUp(aboutIcon.lock(), &MenuViewController::aboutButtonPressed);
  onTouchUp(closeButton, &MenuViewController::closeButtonPressed);
  onTouchUp(privacySettingsIcon.lock(), &MenuViewController::privacySettingsButtonPressed);
  onTouchUp(privacySettingsButton.lock(), &MenuViewController::privacySettingsButtonPressed);
  // Hidden before the request goes out, so the entries don't flash up while the answer is pending.
  for (const auto& entry : {privacySettingsIcon.lock(), privacySettingsButton.lock()})
    if (entry) entry->setHidden(true);
  checkPrivacyOptions();
}

void MenuViewController::checkPrivacyOptions() {
  sdk::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  sdk::ConsentInformation::shared().requestConsentInfoUpdate(
      parameters, weak_.bind([](MenuViewController& menu, foundation::OptionalError error) {
        // An error counts as "not required", so after a failed request the entries stay hidden.
        const bool required =
            !error && sdk::ConsentInformation::shared().privacyOptionsRequirementStatus() ==
                          sdk::PrivacyOptionsRequirementStatus::required;
        for (const auto& entry :
             {menu.privacySettingsIcon.lock(), menu.privacySettingsButton.lock()})
          if (entry) entry->setHidden(!required);
      }));
}

void MenuViewController::feedbackButtonPressed() {
  auto storyboard = ui::Storyboard::named("Main");
  auto feedback = storyboard ? storyboard->instantiateViewController("FeedbackVC") : nullptr;
  if (!feedback) return;
  feedback->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  present(feedback, true);
}

void MenuViewController::closeButtonPressed() {
  // The delegate hears of the close before the dismissal starts, not after its animation.
  if (auto d = delegate.lock()) d->popupDidClose();
  dismiss(true);
}

void MenuViewController::privacySettingsButtonPressed() {
  auto settings = std::make_shared<PrivacySettingsVC>();
  auto navigation = std::make_shared<ui::NavigationController>(settings);
  settings->navigationItem().title = "Privacy Settings";
  settings->view()->setBackgroundColor(ui::Color::white());
  present(navigation, true);
}

void MenuViewController::aboutButtonPressed() {
  auto root = view();
  if (!aboutPopupView) {
    aboutPopupView = std::make_shared<AboutView>();
    aboutPopupView->contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Attached in the one-time branch: if this ran at each opening, recognizers would pile up on
    // the same view and one tap would run the close several times.
    aboutPopupView->contentView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        weak_.bind(&MenuViewController::closeAboutPopUpView)));
  }
  auto content = aboutPopupView->contentView;
  content->setAlpha(0);
  // Just contentView joins the menu's view; the AboutView around it stays outside and lives on
  // through the aboutPopupView member. The content must be added before the constraints below are
  // activated, because they need both views in one hierarchy.
  root->addSubview(content);
  aboutPopupView->setFrame(root->bounds());
  content->setFrame(root->bounds());
  ui::LayoutConstraint::activate({
      content->heightAnchor().constraintEqualTo(root->heightAnchor()),
      content->widthAnchor().constraintEqualTo(root->widthAnchor()),
      content->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
      content->leftAnchor().constraintEqualTo(root->leftAnchor()),
      content->rightAnchor().constraintEqualTo(root->rightAnchor()),
      content->topAnchor().constraintEqualTo(root->topAnchor()),
      content->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
  });
  aboutPopupView->delegate = std::static_pointer_cast<AboutViewDelegate>(self());
  ui::View::animate(0.5, [content] { content->setAlpha(1); });
}

void MenuViewController::closeAboutPopUpView() {
  if (!aboutPopupView) return;
  auto content = aboutPopupView->contentView;
  // The content leaves the hierarchy when the fade ends, since removing it at once would cut the
  // animation off. Both closures hold the content view itself, so they don't depend on the menu.
  ui::View::animate(
      0.5, [content] { content->setAlpha(0); },
      [content](bool) { content->removeFromSuperview(); });
}

void MenuViewController::privacyButtonViewPressed() {
  openUrlIfPossible(std::string(build::kMakerSite) + "/privacy/");
}

void MenuViewController::termsOfUseButtonViewPressed() {
  openUrlIfPossible(std::string(build::kMakerSite) + "/terms/");
}

void MenuViewController::showLicenses() {
  auto list = std::make_shared<CustomAcknowListViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(list);
  list->navigationItem().title = "Open Source Licenses";
  present(navigation, true);
}

void MenuViewController::aboutTapCountChanged(int count) {
  // Compares for the exact count: the 15th tap opens the login, and a 16th does not try to present
  // it again.
  if (count != 15) return;
  auto storyboard = ui::Storyboard::named("Main");
  auto login = storyboard ? storyboard->instantiateViewController("AdminLoginVC") : nullptr;
  if (!login) return;
  login->modalPresentationStyle = ui::ModalPresentationStyle::popover;
  present(login, true);
}

}  // namespace velquor
