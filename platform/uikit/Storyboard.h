#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "uikit/View.h"
#include "uikit/ViewController.h"

namespace ui {

// Storyboards as a registry: each scene, by storyboard name and identifier, makes its controller
// and, when the controller's view is first needed, builds the view tree and connects the
// controller's outlets. The app's resources register the scenes at start-up.
class Storyboard {
 public:
  using ControllerFactory = std::function<std::shared_ptr<ViewController>()>;
  using ViewBuilder = std::function<std::shared_ptr<View>(ViewController& owner)>;

  // A storyboard that has at least one scene; nullptr (logged) for an unknown name.
  static std::shared_ptr<Storyboard> named(const std::string& name);

  static void registerScene(const std::string& storyboard, const std::string& identifier,
                            ControllerFactory makeController, ViewBuilder buildView = {});
  // Typed form: the controller is made with std::make_shared<Controller>() and the builder gets
  // it as its own type.
  template <typename Controller>
  static void registerScene(const std::string& storyboard, const std::string& identifier,
                            std::function<std::shared_ptr<View>(Controller& owner)> buildView) {
    registerScene(
        storyboard, identifier, [] { return std::make_shared<Controller>(); },
        [buildView](ViewController& owner) -> std::shared_ptr<View> {
          auto* typed = dynamic_cast<Controller*>(&owner);
          return typed && buildView ? buildView(*typed) : nullptr;
        });
  }
  // The scene a storyboard opens with.
  static void setInitialScene(const std::string& storyboard, const std::string& identifier);
  // Drops every registration (tests).
  static void reset();

  const std::string& name() const { return name_; }
  // A new controller for the scene; nullptr (logged) when the storyboard has no such scene.
  std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier) const;
  template <typename Controller>
  std::shared_ptr<Controller> instantiate(const std::string& identifier) const {
    return std::dynamic_pointer_cast<Controller>(instantiateViewController(identifier));
  }
  std::shared_ptr<ViewController> instantiateInitialViewController() const;

  explicit Storyboard(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

}  // namespace ui
