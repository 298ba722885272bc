// The storyboard scene "MenuVC": feedback, about and privacy settings, each an icon and a title.
#include "resources/MenuScreensLayout.h"
#include "screens/MenuViewController.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

// Takes the page from makeMenuPage and stacks one icon and text button per table entry below its
// title, connecting the owner's outlets on the way.
std::shared_ptr<ui::View> buildMenuScene(MenuViewController& owner) {
  auto page = makeMenuPage("closeButton", "close", "menuTitleLabel", "Menu");
  owner.closeButton = page.closeButton;
  struct Entry {
    const char* icon;
    const char* button;
    const char* image;
    const char* title;
    // Both fields point at the owner's own weak outlets, so the loop fills them in place without
    // owning the controls.
    std::weak_ptr<ui::Button>* iconOutlet;
    std::weak_ptr<ui::Button>* buttonOutlet;
  };
  std::shared_ptr<ui::Button> about;
  const Entry entries[] = {
      {"feedbackIcon", "feedbackButton", "feedback", "Feedback", &owner.feedbackIcon,
       &owner.feedbackButton},
      {"aboutIcon", "aboutButton", "about", "About", &owner.aboutIcon, nullptr},
      {"privacySettingsIcon", "privacySettingsButton", "privacy", "Privacy Settings",
       &owner.privacySettingsIcon, &owner.privacySettingsButton},
  };
  // Rows are 44 points high and 64 apart: with contentTop at 110 they sit at y 130, 194 and 258.
  double y = page.contentTop + 20;
  for (const auto& entry : entries) {
    auto icon = ui::makeOutlet<ui::Button>(entry.icon, ui::Rect{24, y, 44, 44});
    icon->setImage(ui::Image::named(entry.image));
    auto button = menuTextButton(entry.button, {76, y, page.width - 100, 44}, entry.title);
    page.view->addSubview(icon);
    page.view->addSubview(button);
    *entry.iconOutlet = icon;
    // The About entry has a null buttonOutlet, so its button goes to owner.aboutButton; a second
    // null entry would overwrite that outlet.
    if (entry.buttonOutlet)
      *entry.buttonOutlet = button;
    else
      owner.aboutButton = button;
    y += 64;
  }
  return page.view;
}

}  // namespace

void registerMenuScene() {
  ui::Storyboard::registerScene<MenuViewController>("Main", "MenuVC", buildMenuScene);
}

}  // namespace velquor::resources
