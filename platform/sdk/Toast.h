#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Image.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace sdk {

enum class ToastPosition { top, center, bottom };

// How a toast looks; what is not set keeps the component's default.
struct ToastStyle {
  ui::Color backgroundColor = ui::Color::black().withAlphaComponent(0.8);
  ui::Color messageColor = ui::Color::white();
  double cornerRadius = 10;
};

// A toast as it was shown, for tests and whoever shows the phone to a person.
struct ShownToast {
  std::string message;
  std::optional<std::string> title;
  double duration = 0;
  ToastPosition position = ToastPosition::bottom;
  ToastStyle style;
};

// Told each toast as it appears.
class ToastObserver {
 public:
  virtual ~ToastObserver() = default;
  virtual void didShowToast(const ShownToast& toast) = 0;
};

// The label a toast lays over its view while it is up.
class ToastView : public ui::View {
 public:
  using ui::View::View;
  std::shared_ptr<ui::Label> titleLabel;
  std::shared_ptr<ui::Label> messageLabel;
};

// The toast component: a short message laid over a view for a while, then gone.
class Toast {
 public:
  static constexpr const char* kIdentifier = "toast";

  // Shows the message over `view` for `duration` seconds. Once it has gone, the completion runs
  // on the main run loop with false (no tap dismisses it). The view is not kept alive.
  static void show(ui::View& view, const std::string& message, double duration,
                   ToastPosition position, const std::optional<std::string>& title,
                   const std::optional<ui::Image>& image, const ToastStyle& style,
                   std::function<void(bool didTap)> completion);

  // Every toast of this app process, oldest first.
  static const std::vector<ShownToast>& shown();

  // Observers stay across launches of the app, for as long as the observer lives.
  static void addObserver(std::weak_ptr<ToastObserver> observer);
};

}  // namespace sdk
