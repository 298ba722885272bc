#pragma once

#include <memory>
#include <string>

#include "uikit/Button.h"
#include "uikit/Color.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor::resources {

// The look the menu and the screens behind it share: a white page with a close control at the
// top left and a bold title beside it.
inline const ui::Color kMenuBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
inline const ui::Color kMenuTextGrey = ui::Color::white(0.302, 1);

struct MenuPage {
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::Button> closeButton;
  double width = 0;
  double contentTop = 0;
};
MenuPage makeMenuPage(const std::string& closeOutlet, const std::string& closeImage,
                      const std::string& titleOutlet, const std::string& title);

std::shared_ptr<ui::Label> menuLabel(const std::string& name, ui::Rect frame,
                                     const std::string& text, double size, bool bold = false);
std::shared_ptr<ui::Button> menuTextButton(const std::string& name, ui::Rect frame,
                                           const std::string& title);

// The storyboard "Main"'s menu scenes ("MenuVC", "FeedbackVC", "AdminLoginVC",
// "TestComponentsVC"), the interface file "AboutView" and the storyboard "VpnPopup".
void registerMenuScene();
void registerFeedbackScene();
void registerAdminScenes();
void registerAboutViewInterface();
void registerVpnPopupStoryboard();

}  // namespace velquor::resources
