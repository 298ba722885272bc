/*
 * Builds a toast view, lays it over the given view, records it, tells the observers and schedules
 * its removal. The record of shown toasts belongs to the app process, while the observer list is a
 * plain static that outlives it, so observers hear of toasts from later launches too. Neither the
 * list nor the timer keeps its objects alive.
 */
#include "sdk/Toast.h"

#include <algorithm>

#include "foundation/AppProcess.h"
#include "foundation/MainQueue.h"

namespace sdk {

namespace {

struct ToastRecord {
  std::vector<ShownToast> shown;
};

std::vector<std::weak_ptr<ToastObserver>>& observers() {
  static std::vector<std::weak_ptr<ToastObserver>> list;
  return list;
}

constexpr double kPadding = 10;
constexpr double kMaxWidthFraction = 0.8;
constexpr double kLineHeight = 20;

}  // namespace

void Toast::show(ui::View& view, const std::string& message, double duration,
                 ToastPosition position, const std::optional<std::string>& title,
                 const std::optional<ui::Image>&, const ToastStyle& style,
                 std::function<void(bool didTap)> completion) {
  const ui::Rect bounds = view.bounds();
  const double width = bounds.width() * kMaxWidthFraction;
  // Two paddings and one line per label: 40 without a title, 60 with one.
  const double height = kPadding * 2 + kLineHeight * (title ? 2 : 1);
  // Centred unless the position says otherwise. In a view 600 high, a toast of 40 starts at 280,
  // at the top at 10 and at the bottom at 550.
  double y = (bounds.height() - height) / 2;
  if (position == ToastPosition::top) y = kPadding;
  if (position == ToastPosition::bottom) y = bounds.height() - height - kPadding;

  auto toast =
      std::make_shared<ToastView>(ui::Rect{(bounds.width() - width) / 2, y, width, height});
  toast->setIdentifier(kIdentifier);
  toast->setBackgroundColor(style.backgroundColor);
  toast->layer()->cornerRadius = style.cornerRadius;
  // Touches fall through to the view below, as with the component.
  toast->setUserInteractionEnabled(false);
  double lineY = kPadding;
  if (title) {
    toast->titleLabel =
        std::make_shared<ui::Label>(ui::Rect{kPadding, lineY, width - 2 * kPadding, kLineHeight});
    toast->titleLabel->setText(*title);
    toast->titleLabel->setTextColor(style.messageColor);
    toast->addSubview(toast->titleLabel);
    lineY += kLineHeight;
  }
  toast->messageLabel =
      std::make_shared<ui::Label>(ui::Rect{kPadding, lineY, width - 2 * kPadding, kLineHeight});
  toast->messageLabel->setText(message);
  toast->messageLabel->setTextColor(style.messageColor);
  toast->messageLabel->textAlignment = ui::TextAlignment::center;
  toast->addSubview(toast->messageLabel);
  view.addSubview(toast);

  const ShownToast shown{message, title, duration, position, style};
  foundation::processShared<ToastRecord>().shown.push_back(shown);
  // Walks a copy, since an observer may add another one while it is being told, which would
  // invalidate iterators into the list.
  for (const auto& weak : std::vector<std::weak_ptr<ToastObserver>>(observers()))
    if (auto observer = weak.lock()) observer->didShowToast(shown);

  std::weak_ptr<ToastView> weakToast = toast;
  // A negative duration counts as zero, and the removal still happens in a later turn of the main
  // queue. The completion runs even if the toast is already gone with its view.
  foundation::MainQueue::asyncAfter(std::max(duration, 0.0), [weakToast, completion] {
    if (auto gone = weakToast.lock()) gone->removeFromSuperview();
    if (completion) completion(false);
  });
}

const std::vector<ShownToast>& Toast::shown() {
  return foundation::processShared<ToastRecord>().shown;
}

void Toast::addObserver(std::weak_ptr<ToastObserver> observer) {
  auto& list = observers();
  // Dead observers are cleared out only here; until then show() skips them. Adding the same
  // observer twice makes it hear each toast twice.
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  list.push_back(std::move(observer));
}

}  // namespace sdk
