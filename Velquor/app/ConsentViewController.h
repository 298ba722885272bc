#pragma once

#include <memory>
#include <string>

#include "components/StyledViews.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "foundation/WeakFactory.h"
#include "sdk/ConsentForm.h"
#include "uikit/Button.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/ViewController.h"

namespace velquor {

// The first-run consent screen (storyboard "Main", "ConsentVC"). It asks the consent SDK for
// the user's advertising-consent state and shows the SDK's form when consent is required; in
// every other outcome it shows its own consent view with the terms, the privacy policy and an
// accept button. Accepting, or consent obtained on the form, marks the app as set up and makes
// the main screen the root.
class ConsentViewController : public ui::ViewController {
 public:
  ConsentViewController();

  std::shared_ptr<ui::Button> termsOfUseButton;
  std::shared_ptr<ui::Button> privacyButton;
  std::shared_ptr<CustomButton> acceptButton;
  std::weak_ptr<ui::ImageView> appIcon;
  std::weak_ptr<ui::Label> appNameTitle;
  std::weak_ptr<ui::Label> appDescriptionText;
  std::weak_ptr<ui::Label> consentText1;
  std::weak_ptr<ui::Label> consentText2;
  std::shared_ptr<foundation::UserDefaults> userDefaults;

  void viewDidLoad() override;
  void startConsentRequest();
  void consentInfoUpdated(const foundation::OptionalError& error);
  void consentFormLoaded(const std::shared_ptr<sdk::ConsentForm>& form,
                         const foundation::OptionalError& error);
  void consentFormDismissed();
  void termsButtonPressed();
  void privacyButtonPressed();
  void acceptButtonPressed();
  void openExternalUrl(const std::string& address);

  // The maker's pages, from the settings of the build.
  static std::string termsAddress();
  static std::string privacyAddress();

 private:
  // The icon, the name and the description: the look while the SDK is asked.
  void showFirstLook();
  // Everything, buttons included: the user can read the terms and accept.
  void showOwnConsentView();
  std::shared_ptr<ConsentViewController> self();

  foundation::WeakFactory<ConsentViewController> weak_{this};
};

}  // namespace velquor
