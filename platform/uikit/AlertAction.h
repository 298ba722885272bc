/*
 * Pairs an alert button's title and style with the code to run when it is chosen. An alert shares
 * ownership of its actions and calls runHandler after it has been dismissed.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class AlertActionStyle { defaultStyle, cancel, destructive };

// A button of an alert: a title, a style and what runs once the alert has gone.
class AlertAction {
 public:
  using Handler = std::function<void(AlertAction& action)>;

  AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style,
                                           Handler handler = {}) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
  }

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool hasHandler() const { return static_cast<bool>(handler_); }
  // Read when the alert makes the button and again when the action is chosen, so a later change
  // affects the choice but not a button already made.
  bool isEnabled = true;
  void runHandler() {
    // Calling an empty std::function throws, so an action without a handler does nothing here.
    if (handler_) handler_(*this);
  }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
};

}  // namespace ui
