#pragma once

#include <memory>

#include "StyledViews.h"
#include "uikit/Button.h"
#include "uikit/CollectionView.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

// The speed-test tab; the main screen places its content view over the DNS page.
class SpeedTestView : public ui::View {
 public:
  explicit SpeedTestView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<ui::Button> menuButton;
  std::weak_ptr<ui::Button> addCustomDNSButton;
  std::weak_ptr<ui::Button> startButton;
  std::weak_ptr<CustomButton> restartButton;
  std::weak_ptr<ui::CollectionView> dnsListCollectionView;
  std::weak_ptr<ui::Label> stateLabel;
  std::weak_ptr<ui::ImageView> carImageView;
};

}  // namespace velquor
