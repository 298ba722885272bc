// The interface file "HelpView": how the DNS tab works, with an OK button.
#include "main_screen/HelpView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"

namespace velquor::resources {

// Registers a builder that stacks title, text and button in the card. The text ends at 60 + 150 =
// 210 and the button starts at 230, so longer instructions need a taller label, a lower button and
// a higher card.
void registerHelpViewInterface() {
  ui::Nib::registerNib<HelpView>("HelpView", [](HelpView* owner) -> ui::Nib::Objects {
    auto popup = popupFrame(300);
    const double cardWidth = popup.card->frame().width();
    popup.card->addSubview(popupTitle("helpTitleLabel", "How does it work?", cardWidth, 20));
    auto text = ui::makeOutlet<ui::Label>("helpTextLabel");
    text->setFrame({20, 60, cardWidth - 40, 150});
    text->numberOfLines = 0;
    text->setText(
        "Choose a DNS server from the list, or type the addresses you want, and tap START. "
        "Velquor applies it to the whole device. Tap STOP to go back to your network's own "
        "DNS.");
    text->setFont(ui::Font::named("quicksand-medium", 15));
    text->setTextColor(ui::Color::white(0.302, 1));
    popup.card->addSubview(text);
    auto ok = ui::makeOutlet<CustomButton>("okButton");
    // Centred by halving the leftover width: a card 335 wide gives (335 - 140) / 2 = 97.5.
    ok->setFrame({(cardWidth - 140) / 2, 230, 140, 44});
    ok->setTitle("OK");
    ok->setTitleColor(ui::Color::white());
    ok->setBackgroundColor(ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0));
    ok->setCornerRadius(22);
    popup.card->addSubview(ok);
    // The owner may be null; the popup is then returned without connected outlets.
    if (owner) {
      owner->contentView = popup.background;
      owner->popUpView = popup.card;
      owner->okButton = ok;
    }
    return {popup.background};
  });
}

}  // namespace velquor::resources
