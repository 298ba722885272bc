/*
 * Creates the backdrop and card that popups are built on, and a centred title to go with them.
 * popupFrame already places the card in the background, but popupTitle returns a loose label that
 * the caller adds.
 */
#include "resources/PopupLayout.h"

#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

PopupFrame popupFrame(double cardHeight) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  PopupFrame popup;
  popup.background = ui::makeOutlet<ui::View>("contentView");
  popup.background->setFrame(bounds);
  // The half opacity is in the colour, not on the view, so the card inside stays opaque.
  popup.background->setBackgroundColor(ui::Color::black().withAlphaComponent(0.5));
  popup.card = ui::makeOutlet<CustomView>("popUpView");
  // Centred: on a 375 by 667 screen a 260-point card is 327 wide at y 203.5.
  popup.card->setFrame({24, (bounds.height() - cardHeight) / 2, bounds.width() - 48, cardHeight});
  popup.card->setBackgroundColor(ui::Color::white());
  popup.card->setCornerRadius(16);
  popup.background->addSubview(popup.card);
  return popup;
}

std::shared_ptr<ui::Label> popupTitle(const std::string& name, const std::string& text,
                                      double cardWidth, double y) {
  auto title = ui::makeOutlet<ui::Label>(name);
  title->setFrame({16, y, cardWidth - 32, 28});
  title->setText(text);
  title->setFont(ui::Font::named("quicksand-bold", 20));
  title->setTextColor(ui::Color::white(0.302, 1));
  title->textAlignment = ui::TextAlignment::center;
  return title;
}

}  // namespace velquor::resources
