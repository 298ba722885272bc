/*
 * Keeps one process-wide table of scenes, keyed by storyboard name and then by identifier. A
 * storyboard object holds only its name and looks the scene up on each instantiation, so later
 * registrations and a reset affect objects that already exist. Scenes must be registered before a
 * storyboard can be found by name.
 */
#include "uikit/Storyboard.h"

#include <map>

#include "foundation/Console.h"

namespace ui {

namespace {

struct Scene {
  Storyboard::ControllerFactory makeController;
  Storyboard::ViewBuilder buildView;
};

struct Registry {
  std::map<std::string, std::map<std::string, Scene>> scenes;
  std::map<std::string, std::string> initial;
};

// Built on first use, so registrations that run during static initialisation find it ready.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
  // Counting adds no entry, as indexing the map would. An initial scene alone doesn't make a name
  // known.
  if (!registry().scenes.count(name)) {
    foundation::NSLog("Could not find a storyboard named '" + name + "'");
    return nullptr;
  }
  return std::make_shared<Storyboard>(name);
}

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier,
                               ControllerFactory makeController, ViewBuilder buildView) {
  // Registering the same pair again replaces the earlier scene.
  registry().scenes[storyboard][identifier] = {std::move(makeController), std::move(buildView)};
}

void Storyboard::setInitialScene(const std::string& storyboard, const std::string& identifier) {
  registry().initial[storyboard] = identifier;
}

void Storyboard::reset() {
  registry() = Registry{};
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(
    const std::string& identifier) const {
  auto board = registry().scenes.find(name_);
  if (board == registry().scenes.end() || !board->second.count(identifier)) {
    foundation::NSLog("Storyboard '" + name_ +
                      "' doesn't contain a view controller with identifier '" + identifier + "'");
    return nullptr;
  }
  const Scene& scene = board->second.at(identifier);
  auto controller = scene.makeController ? scene.makeController() : nullptr;
  // A missing factory, or one that makes nothing, yields nullptr without a log line.
  if (!controller) return nullptr;
  controller->storyboardName_ = name_;
  controller->sceneIdentifier_ = identifier;
  // The builder is only handed over here; instantiating doesn't run it.
  controller->sceneBuilder_ = scene.buildView;
  return controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
  auto it = registry().initial.find(name_);
  if (it == registry().initial.end()) return nullptr;
  return instantiateViewController(it->second);
}

}  // namespace ui
