// The interface file "RateUsView": five stars and "Maybe Later".
#include "main_screen/RateUsView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"

namespace velquor::resources {

void registerRateUsViewInterface() {
  ui::Nib::registerNib<RateUsView>("RateUsView", [](RateUsView* owner) -> ui::Nib::Objects {
    auto popup = popupFrame(260);
    // The card's width follows the screen, so its contents are placed from this value: 327 on a
    // 375-point screen.
    const double cardWidth = popup.card->frame().width();
    popup.card->addSubview(popupTitle("rateTitleLabel", "Enjoying Velquor?", cardWidth, 24));
    auto text = ui::makeOutlet<ui::Label>("rateTextLabel");
    text->setFrame({20, 60, cardWidth - 40, 44});
    text->numberOfLines = 0;
    text->setText("Tap a star to rate us.");
    text->setFont(ui::Font::named("quicksand-medium", 15));
    text->setTextColor(ui::Color::white(0.302, 1));
    text->textAlignment = ui::TextAlignment::center;
    popup.card->addSubview(text);
    std::shared_ptr<ui::Button> stars[5];
    const double starSide = 40, gap = 8;
    // Centres the row: five stars and four gaps take 5 * 40 + 4 * 8 = 232 points, so on a
    // 327-point card the first star starts at 47.5 and each next one 48 further right.
    const double startX = (cardWidth - (5 * starSide + 4 * gap)) / 2;
    for (int i = 0; i < 5; ++i) {
      // The names star0 to star4 follow the array index and match the owner's outlets filled
      // below.
      stars[i] = ui::makeOutlet<ui::Button>("star" + std::to_string(i));
      stars[i]->setFrame({startX + i * (starSide + gap), 120, starSide, starSide});
      stars[i]->setImage(ui::Image::named("star-outline1"));
      popup.card->addSubview(stars[i]);
    }
    auto later = ui::makeOutlet<ui::Button>("maybeLaterButton");
    later->setFrame({(cardWidth - 160) / 2, 190, 160, 44});
    later->setTitle("Maybe Later");
    later->setTitleColor(ui::Color::white(0.4588, 1));
    popup.card->addSubview(later);
    // The owner may be null: the views are then still built and returned, and only the outlets are
    // skipped.
    if (owner) {
      owner->contentView = popup.background;
      owner->popUpView = popup.card;
      owner->maybeLaterButton = later;
      owner->star0 = stars[0];
      owner->star1 = stars[1];
      owner->star2 = stars[2];
      owner->star3 = stars[3];
      owner->star4 = stars[4];
    }
    // The background is the single top-level object, since the card and its controls hang below
    // it.
    return {popup.background};
  });
}

}  // namespace velquor::resources
