#pragma once

#include <memory>

#include "uikit/View.h"

namespace velquor {
class MainViewController;
}

namespace velquor::resources {

// Vertical positions of the DNS tab, in points from the top of the screen.
struct MainSceneMetrics {
  double headerY;
  double chooseY;
  double selectY;
  double firstRowY;
  double secondRowY;
  double checkboxY;
  double startY;
  double startSide;
  // From the start button's bottom edge to the connection label.
  double connectionGap;
};

MainSceneMetrics regularMainSceneMetrics();

// Builds the main screen's view and connects its outlets.
std::shared_ptr<ui::View> buildMainScene(MainViewController& owner,
                                         const MainSceneMetrics& metrics);

}  // namespace velquor::resources
