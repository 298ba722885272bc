#pragma once

#include <memory>
#include <string>

#include "components/StyledViews.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor::resources {

// The popups' shared look: a dimmed full-window background with a white rounded card in it.
struct PopupFrame {
  std::shared_ptr<ui::View> background;
  std::shared_ptr<CustomView> card;
};
PopupFrame popupFrame(double cardHeight);
std::shared_ptr<ui::Label> popupTitle(const std::string& name, const std::string& text,
                                      double cardWidth, double y);

}  // namespace velquor::resources
