#include "resources/ResultScreenLayout.h"

#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

ResultScreenLayout makeResultScreenLayout(const std::string& badgeOutlet,
                                          const std::string& badgeImage,
                                          const std::string& titleOutlet, const std::string& title,
                                          ui::Color titleColor) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.width();
  const double top = ui::Screen::main().safeAreaInsets().top;
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  auto close = ui::makeOutlet<ui::Button>("closeButton");
  close->setFrame({width - 56, top + 8, 44, 44});
  close->setImage(ui::Image::named("close"));
  view->addSubview(close);

  auto badge = ui::makeOutlet<ui::ImageView>(badgeOutlet, ui::Image::named(badgeImage));
  badge->setFrame({(width - 120) / 2, top + 80, 120, 120});
  view->addSubview(badge);

  auto heading = ui::makeOutlet<ui::Label>(titleOutlet);
  heading->setFrame({20, top + 220, width - 40, 32});
  heading->setText(title);
  heading->setFont(ui::Font::named("quicksand-bold", 26));
  heading->setTextColor(titleColor);
  heading->textAlignment = ui::TextAlignment::center;
  view->addSubview(heading);

  return ResultScreenLayout{view, close, width, top + 260};
}

}  // namespace velquor::resources
