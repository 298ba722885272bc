/*
 * Declares the base for views that report events to bound actions, with the bit sets for events
 * and states. Callers bind through addTarget, keep the returned id for removal, and subclasses
 * override stateDidChange to follow the flags.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "uikit/View.h"

namespace ui {

// Each single event is one bit, so one binding can cover several. allTouchEvents spans bits 0 to
// 11, which leaves valueChanged (bit 12) and primaryActionTriggered (bit 13) outside it.
enum class ControlEvents : std::uint32_t {
  touchDown = 1u << 0,
  touchUpInside = 1u << 6,
  touchUpOutside = 1u << 7,
  touchCancel = 1u << 8,
  valueChanged = 1u << 12,
  primaryActionTriggered = 1u << 13,
  editingDidBegin = 1u << 16,
  editingChanged = 1u << 17,
  editingDidEnd = 1u << 18,
  editingDidEndOnExit = 1u << 19,
  allTouchEvents = 0x00000FFFu,
  allEditingEvents = 0x000F0000u,
  allEvents = 0xFFFFFFFFu,
};

constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) {
  return static_cast<ControlEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool intersects(ControlEvents a, ControlEvents b) {
  return (static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b)) != 0;
}

// normal is zero, the absence of the other bits, so contains(set, normal) is false for every set;
// compare with == to test for it.
enum class ControlState : std::uint32_t { normal = 0, highlighted = 1, disabled = 2, selected = 4 };

constexpr ControlState operator|(ControlState a, ControlState b) {
  return static_cast<ControlState>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool contains(ControlState set, ControlState bit) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(bit)) != 0;
}

// A view that sends target-actions for control events and has enabled, selected and
// highlighted states.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using ActionId = std::uint64_t;

  using View::View;

  // The action takes the sender or nothing.
  template <typename F>
  ActionId addTarget(F action, ControlEvents events) {
    // A callable that accepts the sender gets it, even if it could also be called with nothing.
    if constexpr (std::is_invocable_v<F, Control&>) {
      return addAction(Action(std::move(action)), events);
    } else {
      // mutable lets the wrapped callable change its own captured state when it is called.
      return addAction([action = std::move(action)](Control&) mutable { action(); }, events);
    }
  }
  ActionId addAction(Action action, ControlEvents events);
  void removeTarget(ActionId id);
  void removeActions(ControlEvents events);
  bool hasActions(ControlEvents events) const;
  // Runs, in the order added, every action bound to any of the events.
  void sendActions(ControlEvents events);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ControlState state() const;

  void describeContent(std::vector<std::string>& fields) const override;

 protected:
  // Runs after the flag has its new value, so an override can read state() directly.
  virtual void stateDidChange() {}

 private:
  struct Binding {
    ActionId id;
    ControlEvents events;
    Action action;
  };
  std::vector<Binding> bindings_;
  // Ids count up from 1 and are not handed out again by this control, so removing a stale id or 0
  // does nothing.
  ActionId nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
