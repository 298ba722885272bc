// The storyboard scene "ConsentVC": the app's icon, name and description, and the consent view
// (two paragraphs, the terms and privacy links, the accept button) that the screen reveals.
#include "resources/ConsentScene.h"

#include <memory>
#include <string>

#include "app/ConsentViewController.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

// The components are fractions from 0 to 1, so each byte value is divided by 255.0. The decimal
// point matters: 3 / 255 in integers would be 0, while 154 / 255.0 gives about 0.604.
const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kTextGrey = ui::Color::white(0.302, 1);
constexpr double kMargin = 24;

constexpr const char* kDescription =
    "Choose the DNS resolvers your whole device uses, and connect to a VPN when you need one.";
constexpr const char* kConsentParagraph1 =
    "Velquor is free because it shows ads. To choose and measure those ads, our advertising "
    "partners may use an identifier of this device and data about how you use the app. We also "
    "count which features are used, to improve them.";
constexpr const char* kConsentParagraph2 =
    "By tapping Accept you agree to our Terms of Use and Privacy Policy. You can change your ad "
    "choices at any time under Privacy Settings in the menu.";

// Makes a centred text block that wraps: a line count of 0 sets no limit. The frame does not grow
// with the text, so a longer paragraph needs a taller frame here and lower positions for what
// follows.
std::shared_ptr<ui::Label> label(const std::string& name, ui::Rect frame, const std::string& text,
                                 ui::Font font, ui::Color colour) {
  auto view = ui::makeOutlet<ui::Label>(name, frame);
  view->setText(text);
  view->setFont(std::move(font));
  view->setTextColor(colour);
  view->textAlignment = ui::TextAlignment::center;
  view->numberOfLines = 0;
  return view;
}

std::shared_ptr<ui::Button> link(const std::string& name, ui::Rect frame,
                                 const std::string& title) {
  auto button = ui::makeOutlet<ui::Button>(name, frame);
  button->setTitle(title);
  button->setTitleColor(kBlue);
  button->titleLabel()->setFont(ui::Font::named("quicksand-bold", 14));
  return button;
}

// Lays the scene out from top to bottom in fixed offsets from one starting height. Each control is
// both stored on the controller, which needs it later, and added to the root view, which displays
// it.
std::shared_ptr<ui::View> buildConsentScene(ConsentViewController& owner) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.width();
  // A margin is taken off on both sides: a 375-point screen leaves 375 - 48 = 327 for the text.
  const double textWidth = width - 2 * kMargin;
  // Small phones get the same column, started higher.
  const double top = bounds.height() < 600 ? 40 : 90;
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  auto icon = ui::makeOutlet<ui::ImageView>("appIcon", ui::Image::named("consentIcon"));
  // Half of the leftover width centres the icon: (375 - 96) / 2 = 139.5.
  icon->setFrame({(width - 96) / 2, top, 96, 96});
  icon->setContentMode(ui::ContentMode::scaleAspectFit);
  owner.appIcon = icon;
  view->addSubview(icon);

  auto name = label("appNameTitle", {kMargin, top + 110, textWidth, 36}, "Velquor",
                    ui::Font::named("quicksand-bold", 28), kTextGrey);
  owner.appNameTitle = name;
  view->addSubview(name);
  auto description = label("appDescriptionText", {kMargin, top + 150, textWidth, 44}, kDescription,
                           ui::Font::named("quicksand-medium", 15), kTextGrey);
  owner.appDescriptionText = description;
  view->addSubview(description);

  auto first = label("consentText1", {kMargin, top + 214, textWidth, 88}, kConsentParagraph1,
                     ui::Font::named("quicksand-medium", 13), kTextGrey);
  owner.consentText1 = first;
  view->addSubview(first);
  auto second = label("consentText2", {kMargin, top + 310, textWidth, 60}, kConsentParagraph2,
                      ui::Font::named("quicksand-medium", 13), kTextGrey);
  owner.consentText2 = second;
  view->addSubview(second);

  // The second paragraph ends at top + 370, so the links start 10 points below it. The accept
  // button hangs from this value too and ends at linksY + 104. On a 568-point screen top is 40,
  // which puts that end at 524, still on the screen.
  const double linksY = top + 380;
  owner.termsOfUseButton =
      link("termsOfUseButton", {kMargin, linksY, textWidth / 2, 32}, "Terms of Use");
  view->addSubview(owner.termsOfUseButton);
  // The two links split the text width evenly, so the second starts where the first one ends.
  owner.privacyButton =
      link("privacyButton", {kMargin + textWidth / 2, linksY, textWidth / 2, 32}, "Privacy Policy");
  view->addSubview(owner.privacyButton);

  auto accept = ui::makeOutlet<CustomButton>("acceptButton");
  accept->setFrame({kMargin, linksY + 52, textWidth, 52});
  accept->setTitle("Accept");
  accept->setTitleColor(ui::Color::white());
  accept->titleLabel()->setFont(ui::Font::named("quicksand-bold", 18));
  accept->setBackgroundColor(kBlue);
  // Half of the 52-point height, which makes the ends fully round. Change the two together.
  accept->setCornerRadius(26);
  owner.acceptButton = accept;
  view->addSubview(accept);
  return view;
}

}  // namespace

// Only hands the builder over. The screen's bounds are read inside it, when it runs for a
// controller, not at registration.
void registerConsentScene() {
  ui::Storyboard::registerScene<ConsentViewController>(
      "Main", "ConsentVC", [](ConsentViewController& owner) { return buildConsentScene(owner); });
}

}  // namespace velquor::resources
