#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/View.h"

namespace ui {

class Button;
class Label;
class Window;

// The outcome of a user's action: done, or refused with the reason a person would see.
struct DriverResult {
  bool ok = false;
  std::string refusal;

  static DriverResult done() { return {true, {}}; }
  static DriverResult refused(std::string reason) { return {false, std::move(reason)}; }
  explicit operator bool() const { return ok; }
};

// Acts as a user on the key window: finds views by outlet name, button title or label text, taps
// through the toolkit's hit-testing rules, types into fields through their delegates, and prints
// the visible screen. Tests and the device shell use it.
class Driver {
 public:
  // The application's key window.
  static std::shared_ptr<Window> window();

  // The front-most view with the identifier in the key window's tree (presented screens and
  // alerts included), preferring one the user can reach.
  static std::shared_ptr<View> find(const std::string& identifier);
  template <typename T>
  static std::shared_ptr<T> find(const std::string& identifier) {
    return std::dynamic_pointer_cast<T>(find(identifier));
  }
  static std::vector<std::shared_ptr<View>> findAll(const std::string& identifier);
  // The front-most button showing that title (alert actions are buttons too).
  static std::shared_ptr<Button> findButton(const std::string& title);
  // The front-most label showing that text, preferring one over a view the user can reach.
  static std::shared_ptr<Label> findLabel(const std::string& text);

  // Why a tap on the view would not reach it now; nullopt when it would.
  static std::optional<std::string> unreachableReason(const View& view);

  // A tap: a tap recogniser on the view or the nearest ancestor with one takes it (even one
  // without actions); else a control sends touch-up-inside, a text input begins editing, a
  // cell is selected.
  static DriverResult tap(const std::shared_ptr<View>& view);
  // By outlet name, else by button title, else on a label showing the text: labels take no
  // touches, so the tap lands on the view under it (a list row showing a name).
  static DriverResult tap(const std::string& identifierOrTitle);

  // Typing as a user: the field becomes first responder, then each character is offered to the
  // delegate and, when allowed, entered with an editing-changed event.
  static DriverResult type(const std::shared_ptr<View>& input, const std::string& text);
  static DriverResult type(const std::string& identifier, const std::string& text);
  // Selects all and deletes, through the delegate.
  static DriverResult clear(const std::shared_ptr<View>& input);
  static DriverResult clear(const std::string& identifier);
  // The keyboard's return key on the field being edited.
  static DriverResult pressReturn(const std::shared_ptr<View>& input);
  static DriverResult pressReturn(const std::string& identifier);

  // A swipe down on the front-most presented screen: a sheet closes, as on the phone; a
  // full-screen one, or a sheet that is modal in presentation, stays (refused, with why).
  static DriverResult swipeDown();

  // The visible tree as text, one view a line: identifier, class and content (text, title,
  // image, colours); screens and alerts are headed by their controllers, top-most last.
  static std::string describe();

 private:
  static std::string label(const View& view);
};

}  // namespace ui
