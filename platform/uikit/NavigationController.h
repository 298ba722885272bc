#pragma once

#include <memory>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/ViewController.h"

namespace ui {

// The look every navigation bar takes.
struct NavigationBarAppearance {
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;
  std::optional<Color> titleTextColor;
  std::optional<Font> titleFont;
  static NavigationBarAppearance& shared();
};

// A stack of screens with a bar on top: the top screen's view shows under the bar, which shows
// its title and bar buttons (as buttons, so drivers can tap them); a pushed screen without a left
// button gets the back button, which pops it.
class NavigationController : public ViewController {
 public:
  NavigationController() = default;
  explicit NavigationController(std::shared_ptr<ViewController> rootViewController);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
  std::shared_ptr<ViewController> topViewController() const;
  // The top screen, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  std::shared_ptr<ViewController> popViewController(bool animated);
  bool isNavigationBarHidden = false;
  static constexpr double barHeight = 44;

  void loadView() override;
  void viewWillLayoutSubviews() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  void show(const std::shared_ptr<ViewController>& incoming,
            const std::shared_ptr<ViewController>& outgoing, bool animated);
  void refreshBar();
  std::shared_ptr<BarButtonItem> leftItem();

  std::shared_ptr<View> bar_;
  std::shared_ptr<BarButtonItem> backItem_;  // the bar's button holds its item weakly

  foundation::WeakFactory<NavigationController> weak_{this};
};

}  // namespace ui
