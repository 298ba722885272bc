/*
 * Shows a share sheet as one label per item plus a cancel button, and reports how it ended.
 * Completing and cancelling both go through finish, which dismisses the sheet and calls the
 * handler from the dismissal's callback.
 */
#include "uikit/ActivityViewController.h"

#include "foundation/TextForm.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/Screen.h"

namespace ui {

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : items_(std::move(items)) {
  modalPresentationStyle = ModalPresentationStyle::pageSheet;
}

void ActivityViewController::loadView() {
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setIdentifier("activitySheet");
  for (const auto& item : items_) {
    auto label = std::make_shared<Label>();
    label->setIdentifier("activityItem");
    label->setText(item.value);
    root->addSubview(label);
  }
  auto cancelButton = std::make_shared<Button>(ButtonType::system);
  cancelButton->setIdentifier("activityCancel");
  cancelButton->setTitle("Cancel");
  // The button sits in this controller's own view, so a strong reference back would keep both
  // alive.
  cancelButton->addTarget(weak_.bind(&ActivityViewController::cancel),
                          ControlEvents::touchUpInside);
  root->addSubview(cancelButton);
  setView(root);
}

void ActivityViewController::complete(const std::string& activityType) {
  finish(activityType, true);
}

void ActivityViewController::cancel() {
  finish(std::nullopt, false);
}

void ActivityViewController::finish(std::optional<std::string> activityType, bool completed) {
  // The controller must be owned by a shared_ptr, or shared_from_this throws. The captured copy
  // keeps it alive until the callback has run.
  auto keep = std::static_pointer_cast<ActivityViewController>(shared_from_this());
  dismiss(true, [keep, activityType, completed] {
    if (keep->completionWithItemsHandler) keep->completionWithItemsHandler(activityType, completed);
  });
}

}  // namespace ui
