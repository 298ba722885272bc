#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/AlertAction.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/ViewController.h"

namespace ui {

enum class AlertControllerStyle { actionSheet, alert };

// A message box. Its view holds the title, the message and one button per action; tapping an
// action's button dismisses the alert (animated) and then runs the action's handler.
class AlertController : public ViewController {
 public:
  AlertController(std::optional<std::string> title, std::optional<std::string> message,
                  AlertControllerStyle style);
  static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                               std::optional<std::string> message,
                                               AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
  }

  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message);
  AlertControllerStyle preferredStyle() const { return style_; }
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  void addAction(const std::shared_ptr<AlertAction>& action);
  std::shared_ptr<AlertAction> actionTitled(const std::string& title) const;
  // The button showing an action, once the view is loaded.
  std::shared_ptr<Button> buttonFor(const AlertAction& action);

  // The user's choice: dismisses, then runs the handler once the alert has gone.
  void choose(const std::shared_ptr<AlertAction>& action);

  void loadView() override;

 private:
  void addButton(const std::shared_ptr<AlertAction>& action);

  std::optional<std::string> message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::vector<std::pair<std::weak_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
  bool choosing_ = false;

  foundation::WeakFactory<AlertController> weak_{this};
};

}  // namespace ui
