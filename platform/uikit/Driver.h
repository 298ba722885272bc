#pragma once

#include <map>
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

  // What a tap on that name reaches: the view with that outlet name (NAME#N: the N-th of the
  // views on screen sharing the name, top to bottom, as `describe` numbers them), else the button
  // showing that title, else the view under a label showing that text; nullptr when none shows.
  static std::shared_ptr<View> resolve(const std::string& name);
  // Why a tap on that name would be refused now (not on screen, covered, a transition running);
  // nullopt when it can be tapped. `tap` and the shell's waiting go by this one rule.
  static std::optional<std::string> tapRefusal(const std::string& name);

  // A tap: a tap recogniser on the view or the nearest ancestor with one takes it (even one
  // without actions); else a control sends touch-up-inside, a text input begins editing, a
  // cell is selected.
  static DriverResult tap(const std::shared_ptr<View>& view);
  // On what `resolve` finds: labels take no touches, so a tap on a label's text lands on the
  // view under it (a list row showing a name).
  static DriverResult tap(const std::string& name);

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

  // A swipe over a list (or any scroll view) by its name: `down` and `up` move the visible part
  // by its height, `top` and `bottom` go to an end; the list then shows the rows now in view.
  enum class Scroll { down, up, top, bottom };
  static DriverResult scroll(const std::string& identifier, Scroll direction);
  // Swipes through the list from its top until `item` (a name `resolve` knows) is wholly in
  // view, as a person looking for a row would; refused when the list holds no such row.
  static DriverResult scrollTo(const std::string& identifier, const std::string& item);
  // A swipe down on the front-most presented screen: a sheet closes, as on the phone; a
  // full-screen one, or a sheet that is modal in presentation, stays (refused, with why).
  static DriverResult swipeDown();

  // The visible tree as text, one view a line: identifier, class and content (text, title,
  // image, colours); screens and alerts are headed by their controllers, top-most last.
  static std::string describe();
  // The names `describe` prints for the views on screen, sorted (for completing a command).
  static std::vector<std::string> namesOnScreen();

 private:
  static std::string label(const View& view);
  // The views on screen (not hidden, not transparent) with that outlet name, top to bottom,
  // then left to right: the order NAME#N counts in.
  static std::vector<std::shared_ptr<View>> shownInOrder(const std::string& identifier);
  // Each view on screen with an outlet name, named as `describe` prints it (NAME or NAME#N).
  static std::map<const View*, std::string> shownNames();
};

}  // namespace ui
