#pragma once

#include <memory>

#include "uikit/Button.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

class AboutViewDelegate {
 public:
  virtual ~AboutViewDelegate() = default;
  virtual void privacyButtonViewPressed() = 0;
  virtual void termsOfUseButtonViewPressed() = 0;
  virtual void showLicenses() = 0;
  virtual void closeAboutPopUpView() = 0;
  virtual void aboutTapCountChanged(int count) = 0;
};

// The menu's about popup: the app's icon and version, the legal links, the licence list and OK.
// Taps on the icon are counted (1 to 16, then again from 1): the hidden way to the admin login.
class AboutView : public ui::View {
 public:
  explicit AboutView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::ImageView> velquorIcon;
  std::shared_ptr<ui::Button> privacyButton;
  std::shared_ptr<ui::Button> termsButton;
  std::shared_ptr<ui::Button> licensesButton;
  std::shared_ptr<ui::Button> okButton;
  std::shared_ptr<ui::Label> versionLabel;
  std::weak_ptr<AboutViewDelegate> delegate;
  int tapCount = 0;

  void privacyButtonPressed();
  void termsButtonPressed();
  void licensesButtonPressed();
  void okButtonPressed();
  void velquorIconPressed();
};

}  // namespace velquor
