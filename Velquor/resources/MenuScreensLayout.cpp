/*
 * Builds the parts the menu screens share. makeMenuPage lays out a whole page and adds its close
 * control and title itself, while menuLabel and menuTextButton return loose controls that the
 * caller must add to a view.
 */
#include "resources/MenuScreensLayout.h"

#include "uikit/Font.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

MenuPage makeMenuPage(const std::string& closeOutlet, const std::string& closeImage,
                      const std::string& titleOutlet, const std::string& title) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  MenuPage page;
  page.width = bounds.width();
  page.view = std::make_shared<ui::View>(bounds);
  page.view->setBackgroundColor(ui::Color::white());
  page.closeButton = ui::makeOutlet<ui::Button>(closeOutlet, ui::Rect{12, 50, 44, 44});
  page.closeButton->setImage(ui::Image::named(closeImage));
  page.view->addSubview(page.closeButton);
  // The title starts 8 points right of the close button, whose edge is at 56, and both are centred
  // on y 72.
  page.view->addSubview(menuLabel(titleOutlet, {64, 56, page.width - 128, 32}, title, 22, true));
  // Content begins 16 points below the close button's bottom edge at 94.
  page.contentTop = 110;
  return page;
}

std::shared_ptr<ui::Label> menuLabel(const std::string& name, ui::Rect frame,
                                     const std::string& text, double size, bool bold) {
  auto label = ui::makeOutlet<ui::Label>(name, frame);
  label->setText(text);
  label->setFont(ui::Font::named(bold ? "quicksand-bold" : "quicksand-medium", size));
  label->setTextColor(kMenuTextGrey);
  // Zero lifts the line limit, so long text can wrap.
  label->numberOfLines = 0;
  return label;
}

std::shared_ptr<ui::Button> menuTextButton(const std::string& name, ui::Rect frame,
                                           const std::string& title) {
  auto button = ui::makeOutlet<ui::Button>(name, frame);
  button->setTitle(title);
  button->setTitleColor(kMenuTextGrey);
  button->titleLabel()->setFont(ui::Font::named("quicksand-bold", 17));
  return button;
}

}  // namespace velquor::resources
