#pragma once

#include <memory>

#include "foundation/WeakFactory.h"
#include "screens/AboutView.h"
#include "screens/MainViewControllerDelegate.h"
#include "uikit/Button.h"
#include "uikit/ViewController.h"

namespace velquor {

// The app's menu: feedback, about (with the legal pages, the licences and the hidden admin
// login) and, when the consent SDK asks for them, the privacy settings. Made from the storyboard
// "Main" ("MenuVC"); the main screen presents it from its menu buttons and is its delegate.
class MenuViewController : public ui::ViewController, public AboutViewDelegate {
 public:
  std::shared_ptr<ui::Button> closeButton;
  std::weak_ptr<ui::Button> feedbackButton;
  std::weak_ptr<ui::Button> feedbackIcon;
  std::shared_ptr<ui::Button> aboutButton;
  std::weak_ptr<ui::Button> aboutIcon;
  std::weak_ptr<ui::Button> privacySettingsIcon;
  std::weak_ptr<ui::Button> privacySettingsButton;
  // Made on first use and kept for the menu's life, tap count included.
  std::shared_ptr<AboutView> aboutPopupView;
  std::weak_ptr<MainViewControllerDelegate> delegate;

  void viewDidLoad() override;

  void feedbackButtonPressed();
  void closeButtonPressed();
  void privacySettingsButtonPressed();
  void aboutButtonPressed();

  void privacyButtonViewPressed() override;
  void termsOfUseButtonViewPressed() override;
  void showLicenses() override;
  void closeAboutPopUpView() override;
  void aboutTapCountChanged(int count) override;

 private:
  void checkPrivacyOptions();
  std::shared_ptr<MenuViewController> self();

  foundation::WeakFactory<MenuViewController> weak_{this};
};

}  // namespace velquor
