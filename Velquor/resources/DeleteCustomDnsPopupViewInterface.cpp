// The interface file "DeleteCustomDnsPopupView": asks before a resolver entry is deleted.
#include "main_screen/DeleteCustomDnsPopupView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"

namespace velquor::resources {

void registerDeleteCustomDnsPopupViewInterface() {
  ui::Nib::registerNib<DeleteCustomDnsPopupView>(
      "DeleteCustomDnsPopupView", [](DeleteCustomDnsPopupView* owner) -> ui::Nib::Objects {
        // The card's width comes from the shared popup frame, so the positions across are worked
        // out from it and the heights are fixed.
        auto popup = popupFrame(220);
        const double cardWidth = popup.card->frame().width();
        popup.card->addSubview(popupTitle("deleteTitleLabel", "Delete DNS", cardWidth, 20));
        auto question = ui::makeOutlet<ui::Label>("descriptionLabel");
        question->setFrame({20, 56, cardWidth - 40, 72});
        // No limit on lines, so a long question wraps within the 72 points of its frame. The text
        // is not set here; the owner gets the label below.
        question->numberOfLines = 0;
        question->setFont(ui::Font::named("quicksand-medium", 15));
        question->setTextColor(ui::Color::white(0.302, 1));
        question->textAlignment = ui::TextAlignment::center;
        popup.card->addSubview(question);
        // The 56 points are the two outer margins of 20 and a gap of 16. For a card 335 wide each
        // button gets 139.5; the second starts at 36 + 139.5 = 175.5 and ends at 315.
        const double buttonWidth = (cardWidth - 56) / 2;
        auto cancel = ui::makeOutlet<ui::Button>("cancelButton");
        cancel->setFrame({20, 150, buttonWidth, 44});
        cancel->setTitle("Cancel");
        cancel->setTitleColor(ui::Color::white(0.4588, 1));
        popup.card->addSubview(cancel);
        auto accept = ui::makeOutlet<CustomButton>("acceptButton");
        accept->setFrame({36 + buttonWidth, 150, buttonWidth, 44});
        accept->setTitle("Delete");
        accept->setTitleColor(ui::Color::white());
        accept->setBackgroundColor(ui::Color::rgb(227 / 255.0, 64 / 255.0, 64 / 255.0));
        accept->setCornerRadius(22);
        popup.card->addSubview(accept);
        // With no owner the views are still built and returned, but nothing is connected.
        if (owner) {
          owner->contentView = popup.background;
          owner->popUpView = popup.card;
          owner->descriptionLabel = question;
          owner->acceptButton = accept;
          owner->cancelButton = cancel;
        }
        return {popup.background};
      });
}

}  // namespace velquor::resources
