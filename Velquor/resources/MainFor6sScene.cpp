// The storyboard scene "MainVCFor6s": the same screen, pulled together for 667-point phones.
#include "main_screen/MainViewController.h"
#include "resources/MainScene.h"
#include "resources/MainStoryboard.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

MainSceneMetrics compactMetrics() {
  return {30, 82, 106, 182, 250, 316, 358, 140, 20};
}

}  // namespace

void registerMainFor6sScene() {
  ui::Storyboard::registerScene<MainViewController>(
      "Main", "MainVCFor6s",
      [](MainViewController& owner) { return buildMainScene(owner, compactMetrics()); });
}

}  // namespace velquor::resources
