// The interface file "CustomDnsPopupView": adds or edits a resolver entry.
#include "main_screen/CustomDnsPopupView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

namespace {

const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kTitleGrey = ui::Color::white(77 / 255.0, 1);
const ui::Color kIdleGrey = ui::Color::white(209 / 255.0, 1);
const ui::Color kErrorRed = ui::Color::rgb(1, 53 / 255.0, 98 / 255.0);
constexpr double kMargin = 20;
constexpr double kRowHeight = 50;

// The three views of one input row, kept together so that the builder can hand them to the popup
// one by one after layout.
struct Row {
  std::shared_ptr<CustomView> frame;
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<ui::Label> alert;
};

// Serves both the grey field names and the red warnings; the colour passed in is what tells them
// apart. The caller adds the label to the card.
std::shared_ptr<ui::Label> caption(const std::string& name, const std::string& text, ui::Rect frame,
                                   ui::Color colour) {
  auto label = ui::makeOutlet<ui::Label>(name);
  label->setFrame(frame);
  label->setText(text);
  label->setFont(ui::Font::named("quicksand-medium", 13));
  label->setTextColor(colour);
  return label;
}

// A framed field with its warning under it, hidden until a check fails.
Row row(ui::View& card, const std::string& frameName, const std::string& fieldName,
        const std::string& alertName, int tag, const std::string& placeholder,
        const std::string& warning, double y) {
  const double width = card.frame().width() - 2 * kMargin;
  Row r;
  r.frame = ui::makeOutlet<CustomView>(frameName);
  // y is in the card's coordinates, while the field below is placed inside this frame: 12 points
  // in from the sides and 8 from the top, with a height of 50 - 16 = 34, so it sits in the
  // vertical middle.
  r.frame->setFrame({kMargin, y, width, kRowHeight});
  r.frame->setBorderColor(kIdleGrey);
  r.frame->setBorderWidth(1);
  r.frame->setCornerRadius(9);
  r.field = ui::makeOutlet<ui::TextField>(fieldName);
  r.field->setFrame({12, 8, width - 24, kRowHeight - 16});
  // The tag tells the fields apart: 0 is the name, 1 and 2 are IPv4, 3 and 4 are IPv6.
  r.field->setTag(tag);
  r.field->placeholder = placeholder;
  r.field->font = ui::Font::named("quicksand-medium", 16);
  r.field->setTextColor(kTitleGrey);
  // Only the address rows have a tag above 0, so the name field keeps its default keyboard. A new
  // text row with a positive tag would get the address keyboard.
  if (tag > 0) r.field->keyboardType = ui::KeyboardType::numbersAndPunctuation;
  r.frame->addSubview(r.field);
  card.addSubview(r.frame);
  // The warning belongs to the card, not to the frame, so hiding or moving the frame does not take
  // it along. It covers y + 52 to y + 68, and the next row has to start below that: the row at 176
  // has its warning at 228 to 244, and the next one starts at 248.
  r.alert =
      caption(alertName, warning, {kMargin + 4, y + kRowHeight + 2, width - 8, 16}, kErrorRed);
  r.alert->setHidden(true);
  card.addSubview(r.alert);
  return r;
}

// Carries one picture for the normal state and one for the selected state, so changing the
// button's selected flag is enough to swap them.
std::shared_ptr<ui::Button> checkBox(const std::string& name, ui::Rect frame) {
  auto box = ui::makeOutlet<ui::Button>(name);
  box->setFrame(frame);
  box->setImage(ui::Image::named("checkbox-ellipse"));
  box->setImage(ui::Image::named("checkbox"), ui::ControlState::selected);
  return box;
}

}  // namespace

// Registers a builder that first creates the whole popup with fixed frames, then ties the IPv6
// part together with constraints, and last connects the views to the owner. The constraints come
// late because they refer to the box, both IPv6 rows and the OK button.
void registerCustomDnsPopupViewInterface() {
  ui::Nib::registerNib<CustomDnsPopupView>(
      "CustomDnsPopupView", [](CustomDnsPopupView* owner) -> ui::Nib::Objects {
        // The height given here has to hold the whole column: the buttons start at 500 and are 44
        // high, so they end at 544, leaving 16 points below them.
        auto popup = popupFrame(560);
        auto content = popup.background;
        auto card = popup.card;
        const double width = card->frame().width();
        auto title = popupTitle("popUpNameLabel", "Add Custom DNS", width, 16);
        card->addSubview(title);

        // Layout only: the rows' column.
        auto stack = ui::makeOutlet<ui::StackView>("stackView");
        stack->axis = ui::LayoutAxis::vertical;
        // The rows are added to the card rather than to this stack, so its axis does not arrange
        // them and their positions come from the y values below.
        stack->setFrame({0, 56, width, 440});

        auto nameLabel = caption("nameLabel", "Name", {kMargin + 4, 52, 120, 16}, kTitleGrey);
        card->addSubview(nameLabel);
        auto name = row(*card, "nameView", "nameTextField", "nameAlertLabel", 0, "My DNS",
                        "This field is required.", 70);
        auto v4Box = checkBox("dnsV4CheckBox", {kMargin, 144, 24, 24});
        card->addSubview(v4Box);
        card->addSubview(caption("dnsV4Label", "DNSv4", {kMargin + 32, 148, 120, 16}, kTitleGrey));
        auto v4First = row(*card, "dnsV4FirstView", "dnsV4TextField", "dnsV4FirstAlertLabel", 1,
                           "0.0.0.0", "Please enter a valid IPv4 address.", 176);
        auto v4Second =
            row(*card, "dnsV4SecondView", "dnsV4SecondTextField", "dnsV4SecondAlertLabel", 2,
                "0.0.0.0 (optional)", "Please enter a valid IPv4 address.", 248);
        auto v6Box = checkBox("dnsV6CheckBox", {kMargin, 320, 24, 24});
        card->addSubview(v6Box);
        card->addSubview(caption("dnsV6Label", "DNSv6", {kMargin + 32, 324, 120, 16}, kTitleGrey));
        auto v6First = row(*card, "dnsV6FirstView", "dnsV6TextField", "dnsV6FirstAlertLabel", 3,
                           "::", "Please enter a valid IPv6 address.", 352);
        auto v6Second =
            row(*card, "dnsV6SecondView", "dnsV6SecondTextField", "dnsV6SecondAlertLabel", 4,
                ":: (optional)", "Please enter a valid IPv6 address.", 424);
        // Behind the rows, which keep their own frames headless.
        card->insertSubview(stack, 0);

        // Three margins are taken off: left, middle and right. For a card 335 wide each button
        // gets (335 - 60) / 2 = 137.5; OK then starts at 177.5 and ends at 315, one margin from
        // the edge.
        const double buttonWidth = (width - 3 * kMargin) / 2;
        auto cancel = ui::makeOutlet<ui::Button>("cancelButton");
        cancel->setFrame({kMargin, 500, buttonWidth, 44});
        cancel->setTitle("CANCEL");
        cancel->setTitleColor(kBlue);
        card->addSubview(cancel);
        auto ok = ui::makeOutlet<CustomButton>("okButton");
        ok->setFrame({2 * kMargin + buttonWidth, 500, buttonWidth, 44});
        ok->setTitle("OK");
        ok->setTitleColor(ui::Color::white());
        ok->setBackgroundColor(kBlue);
        ok->setCornerRadius(22);
        card->addSubview(ok);

        // The IPv6 rows fold away to nothing while the box is off.
        auto v6Top = v6First.frame->topAnchor().constraintEqualTo(v6Box->bottomAnchor(), 21);
        // The heights are constraints of their own so that their constants can be changed later.
        // The chain runs from the box through both rows to the OK button: 21 + 50 + 19 + 50 + 31 =
        // 171 points. With all five constants at 0, OK's top meets the bottom of the box.
        auto v6FirstHeight = v6First.frame->heightAnchor().constraintEqualToConstant(kRowHeight);
        auto v6Between =
            v6Second.frame->topAnchor().constraintEqualTo(v6First.frame->bottomAnchor(), 19);
        auto v6SecondHeight = v6Second.frame->heightAnchor().constraintEqualToConstant(kRowHeight);
        auto v6Bottom = ok->topAnchor().constraintEqualTo(v6Second.frame->bottomAnchor(), 31);
        // The keyboard lifts the card by this rule's constant.
        auto lift = content->bottomAnchor().constraintGreaterThanOrEqualTo(card->bottomAnchor());
        // A constraint has no effect until it is active. The last one is an inequality: with a
        // constant of c, the card's bottom has to stay at least c points above the bottom of the
        // background, and it may be higher.
        ui::LayoutConstraint::activate(
            {v6Top, v6FirstHeight, v6Between, v6SecondHeight, v6Bottom, lift});

        // Without an owner the popup is still built and returned, only no outlets are connected. A
        // view added above that the popup's code has to reach needs its line here as well.
        if (owner) {
          owner->contentView = content;
          owner->popUpView = card;
          owner->popUpNameLabel = title;
          owner->cancelButton = cancel;
          owner->okButton = ok;
          owner->stackView = stack;
          owner->nameLabel = nameLabel;
          owner->nameTextField = name.field;
          owner->nameView = name.frame;
          owner->nameAlertLabel = name.alert;
          owner->dnsV4TextField = v4First.field;
          owner->dnsV4FirstView = v4First.frame;
          owner->dnsV4FirstAlertLabel = v4First.alert;
          owner->dnsV4SecondTextField = v4Second.field;
          owner->dnsV4SecondView = v4Second.frame;
          owner->dnsV4CheckBox = v4Box;
          owner->dnsV4SecondAlertLabel = v4Second.alert;
          owner->dnsV6TextField = v6First.field;
          owner->dnsV6FirstView = v6First.frame;
          owner->dnsV6FirstAlertLabel = v6First.alert;
          owner->dnsV6SecondTextField = v6Second.field;
          owner->dnsV6SecondView = v6Second.frame;
          owner->dnsV6SecondAlertLabel = v6Second.alert;
          owner->dnsV6CheckBox = v6Box;
          // These five are handed over as constraints, not as views, so that the popup can fold
          // and unfold the IPv6 part by their constants.
          owner->dnsV6TopContraint = v6Top;
          owner->dnsV6FirstHeightConstraint = v6FirstHeight;
          owner->dnsV6BottomContraint = v6Bottom;
          owner->dnsV6SecondHeightConstraint = v6SecondHeight;
          owner->dnsV6BetweenContraint = v6Between;
        }
        return {content};
      });
}

}  // namespace velquor::resources
