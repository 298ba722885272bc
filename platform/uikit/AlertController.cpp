/*
 * Builds an alert's view from its title, message and actions, and turns a button tap into a
 * dismissal followed by the action's handler. Actions may be added before or after the view loads:
 * earlier ones wait in the list until loadView makes their buttons, later ones get a button at
 * once. Taps reach choose, which lets one choice through at a time.
 */
#include "uikit/AlertController.h"

#include "uikit/Screen.h"

namespace ui {

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  // Alerts float over the screen that shows them; that screen stays in place.
  modalPresentationStyle = ModalPresentationStyle::custom;
  modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

void AlertController::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  // The label exists only after loadView, which copies the stored message itself.
  if (messageLabel_) messageLabel_->setText(message_);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  if (!action) return;
  actions_.push_back(action);
  if (isViewLoaded()) addButton(action);
}

// With duplicate titles the first action added wins; null means no match.
std::shared_ptr<AlertAction> AlertController::actionTitled(const std::string& title) const {
  for (const auto& a : actions_)
    if (a->title() == title) return a;
  return nullptr;
}

std::shared_ptr<Button> AlertController::buttonFor(const AlertAction& action) {
  // Makes sure the view is loaded, since the button list is empty until then.
  view();
  for (auto& [weak, button] : buttons_)
    if (weak.lock().get() == &action) return button;
  return nullptr;
}

void AlertController::loadView() {
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setIdentifier("alert");
  root->setBackgroundColor(Color::white(0, 0.2));
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setIdentifier("alertTitle");
  titleLabel_->setText(title());
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setIdentifier("alertMessage");
  messageLabel_->setText(message_);
  root->addSubview(titleLabel_);
  root->addSubview(messageLabel_);
  // Must come before the buttons are made: addButton attaches each one through view().
  setView(root);
  for (const auto& action : actions_) addButton(action);
}

void AlertController::addButton(const std::shared_ptr<AlertAction>& action) {
  auto button = std::make_shared<Button>(ButtonType::system);
  button->setIdentifier("alertAction");
  button->setTitle(action->title());
  button->setEnabled(action->isEnabled);
  // The tap block holds the action weakly; ownership stays with the action list.
  std::weak_ptr<AlertAction> weakAction = action;
  button->addTarget(weak_.bind([weakAction](AlertController& alert) {
    if (auto chosen = weakAction.lock()) alert.choose(chosen);
  }),
                    ControlEvents::touchUpInside);
  view()->addSubview(button);
  buttons_.emplace_back(action, button);
}

void AlertController::choose(const std::shared_ptr<AlertAction>& action) {
  // A second tap while the alert is still being dismissed is dropped, so one choice runs one
  // handler.
  if (!action || !action->isEnabled || choosing_) return;
  choosing_ = true;
  auto keep = std::static_pointer_cast<AlertController>(shared_from_this());
  dismiss(true, [keep, action] {
    // Cleared before the handler runs, so the handler may show this same alert again and have it
    // accept a choice.
    keep->choosing_ = false;
    action->runHandler();
  });
}

}  // namespace ui
