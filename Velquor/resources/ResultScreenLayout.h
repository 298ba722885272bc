#pragma once

#include <memory>
#include <string>

#include "uikit/Button.h"
#include "uikit/Color.h"
#include "uikit/View.h"

namespace velquor::resources {

// The top of both result screens: a white full-screen view with the close button, a badge image
// and the big coloured state title. The scenes add their own rows below `contentTop`.
struct ResultScreenLayout {
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::Button> closeButton;
  double width = 0;
  double contentTop = 0;
};

ResultScreenLayout makeResultScreenLayout(const std::string& badgeOutlet,
                                          const std::string& badgeImage,
                                          const std::string& titleOutlet, const std::string& title,
                                          ui::Color titleColor);

}  // namespace velquor::resources
