#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Geometry.h"
#include "uikit/Layer.h"
#include "uikit/LayoutItem.h"
#include "uikit/Responder.h"

namespace ui {

class Window;
class ViewController;
class GestureRecognizer;
class LayoutConstraint;

enum class ContentMode {
  scaleToFill,
  scaleAspectFit,
  scaleAspectFill,
  redraw,
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
};

enum class UserInterfaceStyle { unspecified, light, dark };

// Animation options; the low bits may carry a raw curve number, which is kept as given.
using AnimationOptions = std::uint64_t;

// A rectangle of the headless screen: geometry, look, a place in the view tree, layout and
// drawing passes, and the hooks screens override. Always made with std::make_shared.
class View : public Responder, public LayoutItem {
 public:
  explicit View(Rect frame = {});
  ~View() override;

  View* owningView() override { return this; }
  // This view as shared; empty while it is still being constructed.
  std::shared_ptr<View> shared() { return std::static_pointer_cast<View>(weak_from_this().lock()); }

  // Geometry
  Rect frame() const { return frame_; }
  void setFrame(Rect frame);
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds);
  Point center() const { return frame_.center(); }
  void setCenter(Point center);

  // Look
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  // Own tint, else the superview's, else the system blue.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Interface files set it to the outlet name; drivers find views by it.
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  bool clipsToBounds() const { return layer_->masksToBounds; }
  void setClipsToBounds(bool clips) { layer_->masksToBounds = clips; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesMask_ = on; }
  UserInterfaceStyle overrideUserInterfaceStyle() const { return styleOverride_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { styleOverride_ = style; }
  // The style in force: the nearest override up the tree, else light.
  UserInterfaceStyle userInterfaceStyle() const;
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Hierarchy
  std::shared_ptr<View> superview() const;
  // The parent, also while it is still being constructed.
  View* superviewPointer() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<Window> window() const;
  // Adding a view that is already a subview moves it to the front.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendantOf(const View& view) const;
  std::shared_ptr<View> viewWithTag(int tag);
  // This view or the first descendant (depth first, front-most last) with the identifier.
  std::shared_ptr<View> viewWithIdentifier(const std::string& identifier);

  // Hooks
  virtual void didAddSubview(View& subview) {}
  virtual void willRemoveSubview(View& subview) {}
  virtual void willMoveToSuperview(View* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) {}
  virtual void didMoveToWindow() {}

  // Layout and display: marked views are laid out and drawn by the window's update pass on the
  // next turn of the main run loop, or at once by layoutIfNeeded.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  virtual void draw(Rect rect) {}
  // Lays out, then draws, everything marked in this subtree; views outside a window are not drawn.
  void updateIfNeeded();

  // Constraints held by this view.
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  LayoutGuide& safeAreaLayoutGuide() { return safeAreaGuide_; }
  virtual EdgeInsets safeAreaInsets() const;

  // Gestures
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // Makes the first responder inside this view resign; `force` ignores its delegate.
  bool endEditing(bool force);

  // Hit-testing in this view's coordinates: hidden, transparent or non-interactive views and
  // everything inside them take no touches.
  bool receivesTouches() const;
  virtual bool pointInside(Point point) const;
  virtual std::shared_ptr<View> hitTest(Point point);

  // The controller whose view this is.
  std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
  std::shared_ptr<Responder> nextResponder() const override;

  // Animation entry points, as screens write them (see Animation).
  static void animate(double duration, std::function<void()> animations,
                      std::function<void(bool finished)> completion = {});
  static void animate(double duration, double delay, AnimationOptions options,
                      std::function<void()> animations,
                      std::function<void(bool finished)> completion = {});
  static void performWithoutAnimation(const std::function<void()>& changes);

  // The view's class name as the driver and the screen dump show it.
  std::string className() const;
  // "key=value" fields the screen dump prints for this view (text, title, image, colours).
  virtual void describeContent(std::vector<std::string>& fields) const;

 private:
  friend class ViewController;
  friend class Window;
  friend class LayoutConstraint;

  void attach(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview(bool notify);
  void moveToWindow(Window* oldWindow, Window* newWindow);
  Window* windowPointer() const;
  void scheduleUpdate();
  void layoutSubtree();
  void displaySubtree();
  void dropConstraintsLeaving(View& removed);

  Rect frame_;
  Rect bounds_;
  double alpha_ = 1;
  bool hidden_ = false;
  bool userInteraction_ = true;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  int tag_ = 0;
  std::string identifier_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  bool translatesMask_ = true;
  UserInterfaceStyle styleOverride_ = UserInterfaceStyle::unspecified;
  std::shared_ptr<Layer> layer_;

  View* superview_ = nullptr;  // the parent holds us, and clears this when it goes
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> viewController_;

  bool needsLayout_ = true;
  bool needsDisplay_ = true;

  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  LayoutGuide safeAreaGuide_{this, "safeArea"};
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};

// A class's name without its namespace, as drivers print it.
std::string typeName(const std::type_info& type);

}  // namespace ui
