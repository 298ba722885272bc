#pragma once

#include <memory>

#include "uikit/AnimationView.h"
#include "uikit/Button.h"
#include "uikit/Control.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

// The VPN tab; the main screen writes its outlets to show the tunnel's state.
class VpnPageView : public ui::View {
 public:
  explicit VpnPageView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<ui::Button> menuButton;
  std::weak_ptr<ui::Label> pageTitleLabel;
  std::weak_ptr<ui::Control> serverListButton;
  std::weak_ptr<ui::ImageView> vpnActionButton;
  std::weak_ptr<ui::Label> vpnStatusButton;
  std::weak_ptr<ui::Label> timeLabel;
  std::weak_ptr<ui::ImageView> countryFlagImageView;
  std::weak_ptr<ui::Label> selectedCountryNameLabel;
  // Plays over the action image while a VPN action runs.
  std::weak_ptr<ui::AnimationView> vpnButtonAnimationView;
};

}  // namespace velquor
