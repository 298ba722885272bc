/*
 * Declares a container that uses the base class's child list as its tabs and adds only an index
 * into it. With no children the index stays 0 and the selected controller is nullptr.
 */
#pragma once

#include <memory>
#include <vector>

#include "uikit/ViewController.h"

namespace ui {

// Screens side by side, one shown at a time.
class TabBarController : public ViewController {
 public:
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
  std::size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(std::size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;

  void loadView() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  // Call after the index has changed, passing the controller that was selected before, since the
  // new one is read from the index.
  void showSelected(const std::shared_ptr<ViewController>& previous);
  std::size_t selected_ = 0;
};

}  // namespace ui
