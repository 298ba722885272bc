#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "components/StyledViews.h"
#include "uikit/Button.h"
#include "uikit/Image.h"
#include "uikit/View.h"

namespace velquor {

class RateUsViewDelegate {
 public:
  virtual ~RateUsViewDelegate() = default;
  // The star with that tag (0 is one star) was tapped.
  virtual void rateUsDidRate(int tag) = 0;
  virtual void closeRateUsView() = 0;
};

// The rating popup: five stars and "maybe later" on a full-window background.
class RateUsView : public ui::View {
 public:
  explicit RateUsView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<CustomView> popUpView;
  std::shared_ptr<ui::Button> maybeLaterButton;
  std::weak_ptr<ui::Button> star0, star1, star2, star3, star4;
  std::vector<std::shared_ptr<ui::Button>> starArray;
  std::optional<ui::Image> filledStarImage = ui::Image::named("star-full1");
  std::optional<ui::Image> emptyStarImage = ui::Image::named("star-outline1");
  std::weak_ptr<RateUsViewDelegate> delegate;

  void starButtonPressed(ui::Button& sender);
  void maybeLaterButtonPressed();
};

}  // namespace velquor
