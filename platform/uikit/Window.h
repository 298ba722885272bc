#pragma once

#include <memory>
#include <optional>

#include "foundation/WeakFactory.h"
#include "uikit/View.h"

namespace ui {

class ViewController;

// The root of a view tree on the screen. It shows its root controller's view, keeps the first
// responder, and runs the layout and drawing pass for everything marked inside it on the next
// turn of the main run loop.
class Window : public View {
 public:
  Window();  // the main screen's bounds
  explicit Window(Rect frame);
  // A window that goes takes what its root presents with it: a presented screen holding its
  // presenter strongly (as a delegate) would otherwise keep both alive after the app ends.
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // On a visible window the old root (and whatever it presents) leaves with its disappearance
  // calls, and the new root's view appears: will-appear now, did-appear on the next turn.
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyAndVisible();
  void makeKey();
  bool isKeyWindow() const;

  EdgeInsets safeAreaInsets() const override;
  // Overrides the screen's insets (nullopt restores them).
  void setSafeAreaInsets(std::optional<EdgeInsets> insets) { safeArea_ = insets; }

  // The controller on top of the presentation chain that starts at the root.
  std::shared_ptr<ViewController> topViewController() const;

  std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
  void setFirstResponder(const std::shared_ptr<Responder>& responder) {
    firstResponder_ = responder;
  }
  // Ends editing without asking delegates.
  bool forceResign();
  // A first responder inside a subtree that leaves the window stops editing.
  void dropFirstResponderIn(View& subtree);

  void scheduleUpdate();

 private:
  void installRoot();

  std::shared_ptr<ViewController> root_;
  std::weak_ptr<Responder> firstResponder_;
  std::optional<EdgeInsets> safeArea_;
  bool updateScheduled_ = false;
  bool updating_ = false;

  foundation::WeakFactory<Window> weak_{this};
};

}  // namespace ui
