/*
 * Builds the rating popup and turns touches into delegate calls. Loading the interface comes
 * first, because the stars and the later button are wired from what it fills in. A star tap paints
 * the row and reports its tag; the background and the later button ask to close.
 */
#include "RateUsView.h"

#include "InterfaceContent.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

RateUsView::RateUsView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "RateUsView", contentView);
  int tag = 0;
  for (const auto& weakStar : {star0, star1, star2, star3, star4}) {
    auto star = weakStar.lock();
    if (!star) continue;
    // The tag advances for stars that exist, so it equals the index in starArray.
    star->setTag(tag++);
    starArray.push_back(star);
  }
  auto later = viewAction(this, &RateUsView::maybeLaterButtonPressed);
  contentView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(later));
  if (maybeLaterButton) maybeLaterButton->addTarget(later, ui::ControlEvents::touchUpInside);
  std::weak_ptr<ui::LayoutItem*> handle = this->handle();
  for (const auto& star : starArray) {
    star->addTarget(
        [handle](ui::Control& sender) {
          auto item = handle.lock();
          auto* self = item ? dynamic_cast<RateUsView*>(*item) : nullptr;
          if (self) self->starButtonPressed(static_cast<ui::Button&>(sender));
        },
        ui::ControlEvents::touchUpInside);
  }
}

void RateUsView::starButtonPressed(ui::Button& sender) {
  const int tag = sender.tag();
  for (std::size_t i = 0; i < starArray.size(); ++i) {
    // Tag 2 fills indexes 0, 1 and 2.
    starArray[i]->setImage(static_cast<int>(i) <= tag ? filledStarImage : emptyStarImage);
  }
  if (auto d = delegate.lock()) d->rateUsDidRate(tag);
}

void RateUsView::maybeLaterButtonPressed() {
  if (auto d = delegate.lock()) d->closeRateUsView();
}

}  // namespace velquor
