// The storyboard "VpnPopup": the one scene "NewVpnFeatureViewController", a card that announces
// the VPN tab with a close button and the action that opens the tab.
#include "resources/MenuScreensLayout.h"
#include "resources/PopupLayout.h"
#include "screens/NewVpnFeatureViewController.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

// Fills the card from popupFrame and ties its two buttons to the controller's methods. Only the
// background is returned, so the card must already be inside it.
std::shared_ptr<ui::View> buildNewVpnFeatureScene(NewVpnFeatureViewController& owner) {
  auto popup = popupFrame(320);
  popup.background->setFrame(ui::Screen::main().bounds());
  // Positions are worked out from the card's real width. With a width of 300 the text is 260 wide,
  // the close button starts at 252 and ends 8 points from the edge, and the action button starts
  // at 50.
  const double cardWidth = popup.card->frame().width();
  popup.card->addSubview(popupTitle("vpnPopupTitleLabel", "New: Velquor VPN", cardWidth, 24));
  auto text = menuLabel("vpnPopupTextLabel", {20, 64, cardWidth - 40, 100},
                        "Connect to a fast, private VPN server from the new VPN tab.", 15);
  text->textAlignment = ui::TextAlignment::center;
  popup.card->addSubview(text);
  auto close = ui::makeOutlet<ui::Button>("closeButton", ui::Rect{cardWidth - 48, 8, 40, 40});
  close->setImage(ui::Image::named("close"));
  close->addTarget(owner.action(&NewVpnFeatureViewController::closeButtonPressed),
                   ui::ControlEvents::touchUpInside);
  popup.card->addSubview(close);
  auto action =
      ui::makeOutlet<CustomButton>("actionButton", ui::Rect{(cardWidth - 200) / 2, 240, 200, 50});
  action->setTitle("TRY VPN");
  action->setTitleColor(ui::Color::white());
  action->setBackgroundColor(kMenuBlue);
  // Half of the 50-point height, which rounds the ends into half circles; change both together.
  action->setCornerRadius(25);
  action->addTarget(owner.action(&NewVpnFeatureViewController::actionButtonPressed),
                    ui::ControlEvents::touchUpInside);
  popup.card->addSubview(action);
  popup.background->setAlpha(1);
  return popup.background;
}

}  // namespace

void registerVpnPopupStoryboard() {
  // Both names are lookup keys: code that opens the scene must ask for exactly this storyboard and
  // identifier.
  ui::Storyboard::registerScene<NewVpnFeatureViewController>(
      "VpnPopup", "NewVpnFeatureViewController", buildNewVpnFeatureScene);
}

}  // namespace velquor::resources
