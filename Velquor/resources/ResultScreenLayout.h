#pragma once

#include <memory>
#include <string>

#include "uikit/Button.h"
#include "uikit/Color.h"
#include "uikit/ScrollView.h"
#include "uikit/View.h"

namespace velquor {
class ResultViewController;
}

namespace velquor::resources {

// The top of both result screens: a white full-screen view with the close button over a scroll
// view holding a badge image and the big coloured state title. The scenes add their own rows to
// `scrollView` below `contentTop`, then the shared panels.
struct ResultScreenLayout {
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::ScrollView> scrollView;
  std::shared_ptr<ui::Button> closeButton;
  double width = 0;
  double contentTop = 0;
};

ResultScreenLayout makeResultScreenLayout(const std::string& badgeOutlet,
                                          const std::string& badgeImage,
                                          const std::string& titleOutlet, const std::string& title,
                                          ui::Color titleColor);

// The suggestion count, the progress bar, the three sibling-app cards and the rating panel,
// from `top` down; connects the owner's outlets.
void addResultPanels(ResultScreenLayout& screen, ResultViewController& owner, double top);

}  // namespace velquor::resources
