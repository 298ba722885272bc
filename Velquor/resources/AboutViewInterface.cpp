// The interface file "AboutView": the app's icon, name and version on a card over a dimmed
// background, the legal links, the licence list and OK.
#include "resources/MenuScreensLayout.h"
#include "resources/PopupLayout.h"
#include "screens/AboutView.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"

namespace velquor::resources {

// The registered function builds a new set of views on each call, so no view is shared between two
// loads.
void registerAboutViewInterface() {
  ui::Nib::registerNib<AboutView>("AboutView", [](AboutView* owner) -> ui::Nib::Objects {
    auto popup = popupFrame(400);
    const double cardWidth = popup.card->frame().width();
    auto icon = ui::makeOutlet<ui::ImageView>("velquorIcon", ui::Image::named("AppIcon"));
    // Centred on the card: a width of 320 puts the left edge at 120. The icon ends at 104, just
    // above the title at 112.
    icon->setFrame({(cardWidth - 80) / 2, 24, 80, 80});
    popup.card->addSubview(icon);
    popup.card->addSubview(popupTitle("aboutTitleLabel", "Velquor", cardWidth, 112));
    auto version = menuLabel("versionLabel", {20, 148, cardWidth - 40, 44}, "Version", 15);
    version->textAlignment = ui::TextAlignment::center;
    popup.card->addSubview(version);
    double y = 204;
    std::shared_ptr<ui::Button> links[3];
    const char* names[] = {"privacyButton", "termsButton", "licensesButton"};
    const char* titles[] = {"Privacy Policy", "Terms of Use", "Open Source Licenses"};
    // The links land at 204, 244 and 284, and y leaves the loop as 324, which puts the OK button
    // at 336.
    for (int i = 0; i < 3; ++i, y += 40) {
      links[i] = menuTextButton(names[i], {20, y, cardWidth - 40, 36}, titles[i]);
      links[i]->setTitleColor(kMenuBlue);
      popup.card->addSubview(links[i]);
    }
    auto ok =
        ui::makeOutlet<CustomButton>("okButton", ui::Rect{(cardWidth - 140) / 2, y + 12, 140, 44});
    ok->setTitle("OK");
    ok->setTitleColor(ui::Color::white());
    ok->setBackgroundColor(kMenuBlue);
    // Half the button's height of 44, which makes the ends fully round.
    ok->setCornerRadius(22);
    popup.card->addSubview(ok);
    // Without an owner the views are still built and returned, only no outlets are set. The link
    // indexes follow the order of the names array.
    if (owner) {
      owner->contentView = popup.background;
      owner->velquorIcon = icon;
      owner->versionLabel = version;
      owner->privacyButton = links[0];
      owner->termsButton = links[1];
      owner->licensesButton = links[2];
      owner->okButton = ok;
    }
    return {popup.background};
  });
}

}  // namespace velquor::resources
