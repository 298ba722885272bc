#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/NavigationItem.h"
#include "uikit/Responder.h"
#include "uikit/View.h"

namespace ui {

class NavigationController;
class TabBarController;

enum class ModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  currentContext,
  custom,
  overFullScreen,
  overCurrentContext,
  popover,
};

enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };

// A screen: it loads its view when first asked (from its storyboard scene, its interface file,
// or a plain view), gets the appearance and layout calls at the toolkit's moments, presents and
// dismisses other screens, and may contain child screens. Always made with std::make_shared.
class ViewController : public Responder {
 public:
  // Length of an animated presentation or dismissal.
  static constexpr double transitionDuration = 0.3;

  ViewController();
  // The view comes from the interface file of that name, with this controller as its owner.
  explicit ViewController(std::string nibName);
  ~ViewController() override;

  // The view, loaded on first use (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  // Replaces the view (loadView overrides use it).
  void setView(std::shared_ptr<View> view);

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  // Appearance calls, forwarded to the children shown; repeated calls in the same direction
  // are ignored, so each appearance gets one will and one did.
  void beginAppearanceTransition(bool isAppearing, bool animated = false);
  void endAppearanceTransition();
  // Shown: did-appear ran and did-disappear did not since.
  bool isAppeared() const { return appearance_ == Appearance::appeared; }

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::string& nibName() const { return nibName_; }
  // The storyboard the controller was made from; empty when made in code.
  const std::string& storyboardName() const { return storyboardName_; }
  // The scene identifier it was made from.
  const std::string& sceneIdentifier() const { return sceneIdentifier_; }
  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::automatic;
  ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;
  UserInterfaceStyle overrideUserInterfaceStyle() const { return styleOverride_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { styleOverride_ = style; }
  NavigationItem& navigationItem() { return navigationItem_; }
  const NavigationItem& navigationItem() const { return navigationItem_; }
  // Presented as a sheet (automatic, page or form sheet, or a popover, which a phone shows as a
  // sheet), a screen goes away when the user swipes it down, unless this is set.
  bool isModalInPresentation = false;
  bool isPresentedAsSheet() const;
  // The user swiped this sheet down: it closes, animated. A screen whose closing must tell
  // someone (a picker's cancel) closes its own way.
  virtual void sheetSwipedDown();

  // Presents over this controller (or the container it is in): the view joins the window at
  // once, the completion runs after the transition (0.3 s animated, else the next turn of the
  // main run loop), never inside the call. A full-screen presentation takes the presenter's
  // view out of the window and gives it the disappearance calls. A presenter that already
  // presents, or is not in a window, refuses (logged), as the toolkit does.
  void present(std::shared_ptr<ViewController> controller, bool animated,
               std::function<void()> completion = {});
  // Dismisses what this controller presents, or else this controller itself, with everything
  // above it. With nothing to dismiss the completion still runs, on the next turn.
  void dismiss(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // Containment.
  std::shared_ptr<ViewController> parent() const;
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(const std::shared_ptr<ViewController>& child);
  void removeFromParent();
  virtual void willMoveToParent(ViewController* parent) {}
  virtual void didMoveToParent(ViewController* parent) {}
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  std::shared_ptr<Responder> nextResponder() const override;

  // Takes what this controller presents out of the window at once, without calls (the window
  // replacing its root).
  void dismissChainImmediately();

 protected:
  // The children whose views this controller shows, which share its appearance calls.
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;

 private:
  friend class Storyboard;
  enum class Appearance { disappeared, appearing, appeared, disappearing };

  // The outermost container: presentations are made and held there.
  ViewController* presentationRoot();
  std::shared_ptr<ViewController> self();

  std::shared_ptr<View> view_;
  std::function<std::shared_ptr<View>(ViewController&)> sceneBuilder_;
  std::optional<std::string> title_;
  std::string nibName_;
  std::string storyboardName_;
  std::string sceneIdentifier_;
  UserInterfaceStyle styleOverride_ = UserInterfaceStyle::unspecified;
  NavigationItem navigationItem_;
  Appearance appearance_ = Appearance::disappeared;
  bool lastAnimated_ = false;

  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;

  ViewController* parent_ = nullptr;  // the parent holds us, and clears this when it goes
  std::vector<std::shared_ptr<ViewController>> children_;

  foundation::WeakFactory<ViewController> weak_{this};
};

}  // namespace ui
