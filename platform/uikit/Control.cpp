/*
 * Keeps a control's list of action bindings and its three state flags. Sending events runs the
 * bindings whose mask shares a bit with them, while a flag that really changes ends in
 * stateDidChange, where a subclass can react.
 */
#include "uikit/Control.h"

#include <algorithm>

namespace ui {

Control::ActionId Control::addAction(Action action, ControlEvents events) {
  ActionId id = nextId_++;
  bindings_.push_back({id, events, std::move(action)});
  return id;
}

void Control::removeTarget(ActionId id) {
  bindings_.erase(std::remove_if(bindings_.begin(), bindings_.end(),
                                 [id](const Binding& b) { return b.id == id; }),
                  bindings_.end());
}

void Control::removeActions(ControlEvents events) {
  bindings_.erase(
      std::remove_if(bindings_.begin(), bindings_.end(),
                     [events](const Binding& b) { return intersects(b.events, events); }),
      bindings_.end());
}

bool Control::hasActions(ControlEvents events) const {
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [events](const Binding& b) { return intersects(b.events, events); });
}

void Control::sendActions(ControlEvents events) {
  // Holds a reference for the whole loop, so an action that drops the control's last owner does
  // not destroy it midway.
  auto keep = shared();
  auto bindings = bindings_;  // an action may add or remove others
  // Walking the copy means an action removed by an earlier one still runs this time, and one added
  // waits for the next send.
  for (auto& b : bindings)
    if (intersects(b.events, events)) b.action(*this);
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// Flags combine as bits: disabled (2) and selected (4) together give 6.
ControlState Control::state() const {
  ControlState s = ControlState::normal;
  if (highlighted_) s = s | ControlState::highlighted;
  if (!enabled_) s = s | ControlState::disabled;
  if (selected_) s = s | ControlState::selected;
  return s;
}

void Control::describeContent(std::vector<std::string>& fields) const {
  View::describeContent(fields);
  if (!enabled_) fields.push_back("disabled");
  if (selected_) fields.push_back("selected");
}

}  // namespace ui
