// The storyboard scene "MainVC": the DNS tab with its bottom bar.
#include "resources/MainScene.h"

#include <string>

#include "components/StyledViews.h"
#include "main_screen/MainViewController.h"
#include "resources/MainStoryboard.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Button.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/StackView.h"
#include "uikit/Storyboard.h"
#include "uikit/TextField.h"

namespace velquor::resources {

namespace {

const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kTextGrey = ui::Color::white(0.302, 1);
const ui::Color kBorderGrey = ui::Color::white(0.820, 1);
const ui::Color kTabGrey = ui::Color::white(0.4588, 1);
constexpr double kMargin = 20;
constexpr double kFieldHeight = 56;
constexpr double kFieldGap = 15;

// Creates a named view and places it in one step. The frame is in the coordinates of whichever
// parent the caller adds it to.
template <typename T>
std::shared_ptr<T> outlet(const std::string& name, ui::Rect frame) {
  auto view = ui::makeOutlet<T>(name);
  view->setFrame(frame);
  return view;
}

// Leaves alignment and line count at their defaults; callers that want centred text set that
// afterwards.
std::shared_ptr<ui::Label> label(const std::string& name, ui::Rect frame, const std::string& text,
                                 ui::Font font, ui::Color colour) {
  auto view = outlet<ui::Label>(name, frame);
  view->setText(text);
  view->setFont(font);
  view->setTextColor(colour);
  return view;
}

// Frame and caption are siblings in the parent view, and only the field lies inside the frame.
// Code that hides or moves a row therefore has to treat the caption separately.
struct AddressRow {
  std::shared_ptr<CustomView> frame;
  std::shared_ptr<ui::Label> caption;
  std::shared_ptr<CustomText> field;
};

// A framed address field with its caption sitting on the frame's top edge.
AddressRow addressRow(ui::View& parent, const std::string& prefix, int tag,
                      const std::string& caption, ui::Rect rect) {
  AddressRow row;
  // The prefix builds the three names: "dnsFirst" gives "dnsFirstView", "dnsFirstTextField" and
  // "dnsFirstLabel".
  row.frame = outlet<CustomView>(prefix + "View", rect);
  row.frame->setBorderColor(kBorderGrey);
  row.frame->setBorderWidth(1);
  row.frame->setCornerRadius(9);
  // Placed inside the frame. At a height of 56 the field covers 12 to 50, with more room above
  // than below because the caption reaches into the top edge.
  row.field =
      outlet<CustomText>(prefix + "TextField", {12, 12, rect.width() - 24, rect.height() - 18});
  row.field->setTag(tag);
  row.field->placeholder = "0.0.0.0";
  row.field->font = ui::Font::named("quicksand-medium", 16);
  row.field->keyboardType = ui::KeyboardType::numbersAndPunctuation;
  row.field->returnKeyType = ui::ReturnKeyType::done;
  row.field->setTextColor(kTextGrey);
  row.frame->addSubview(row.field);
  parent.addSubview(row.frame);
  // Half of the 18-point caption lies above the frame's edge and half below: for a row at 248 it
  // covers 239 to 257.
  row.caption = label(prefix + "Label", {rect.minX() + 12, rect.minY() - 9, 120, 18}, caption,
                      ui::Font::named("quicksand-medium", 13), kTextGrey);
  // The white background covers the border behind the text. That works only because the caption is
  // added after the frame and so is drawn over it.
  row.caption->setBackgroundColor(ui::Color::white());
  parent.addSubview(row.caption);
  return row;
}

// One entry of the bottom bar: the column, and the picture and title inside it, which the screen
// also holds separately.
struct TabItem {
  std::shared_ptr<ui::StackView> item;
  std::shared_ptr<ui::ImageView> image;
  std::shared_ptr<ui::Button> title;
};

// Builds a column with the picture above the title; the order of the two addArrangedSubview calls
// decides that. The column gets no frame, as the bar's stack sizes it.
TabItem tabItem(const std::string& view, const std::string& image, const std::string& title,
                const std::string& imageName, const std::string& text, bool active) {
  TabItem tab;
  tab.item = ui::makeOutlet<ui::StackView>(view);
  tab.item->axis = ui::LayoutAxis::vertical;
  tab.item->alignment = ui::StackViewAlignment::center;
  tab.image = ui::makeOutlet<ui::ImageView>(image, ui::Image::named(imageName));
  tab.image->setContentMode(ui::ContentMode::scaleAspectFit);
  tab.title = ui::makeOutlet<ui::Button>(title);
  tab.title->setTitle(text);
  tab.title->setTitleColor(active ? kBlue : kTabGrey);
  tab.title->titleLabel()->setFont(ui::Font::named("quicksand-medium", 11));
  tab.item->addArrangedSubview(tab.image);
  tab.item->addArrangedSubview(tab.title);
  // The active tab is already on screen, so it takes no taps. Switching off the column also
  // switches off the button inside it.
  tab.item->setUserInteractionEnabled(!active);
  return tab;
}

}  // namespace

// The values are matched to the members of MainSceneMetrics by position. They are all plain
// numbers, so two swapped entries would still compile and only show as a broken layout.
MainSceneMetrics regularMainSceneMetrics() {
  return {56, 130, 160, 248, 324, 396, 450, 170, 30};
}

// Builds the screen for both the regular and the compact scene, so a change here reaches both. The
// metrics give the vertical positions, the size of START and the gap below it; horizontal
// positions follow from the screen's width. Views added later are drawn over earlier ones, which
// the captions, the spinner and the bottom bar rely on.
std::shared_ptr<ui::View> buildMainScene(MainViewController& owner, const MainSceneMetrics& m) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.width();
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  // Header.
  owner.menuButton = outlet<ui::Button>("menuButton", {kMargin - 8, m.headerY - 6, 44, 44});
  owner.menuButton->setImage(ui::Image::named("menu"));
  view->addSubview(owner.menuButton);
  // 70 points stay free on each side, which centres the title on the screen and keeps it clear of
  // the two buttons.
  owner.headerLabel = label("headerLabel", {70, m.headerY, width - 140, 32}, "Velquor",
                            ui::Font::named("quicksand-bold", 24), kTextGrey);
  owner.headerLabel->textAlignment = ui::TextAlignment::center;
  view->addSubview(owner.headerLabel);
  // Mirrors the menu button: on a 375-point screen that one covers 12 to 56 and this one 319 to
  // 363, both 12 points from the edge.
  auto share = outlet<ui::Button>("shareButton", {width - kMargin - 36, m.headerY - 6, 44, 44});
  share->setImage(ui::Image::named("share"));
  owner.shareButton = share;
  view->addSubview(share);
  auto promotion =
      outlet<CustomButton>("promotionButton", {width - kMargin - 90, m.headerY + 44, 90, 30});
  promotion->setTitle("GET VPN");
  promotion->setCornerRadius(15);
  promotion->setBackgroundColor(kBlue);
  promotion->setTitleColor(ui::Color::white());
  owner.promotionButton = promotion;
  view->addSubview(promotion);

  // The resolver choice.
  owner.chooseLabel = label("chooseLabel", {kMargin, m.chooseY, width - 2 * kMargin, 22},
                            "Choose DNS Server", ui::Font::named("quicksand-bold", 16), kBlue);
  view->addSubview(owner.chooseLabel);
  owner.selectDnsButton =
      outlet<ui::View>("selectDnsButton", {kMargin, m.selectY, width - 2 * kMargin, 48});
  // Stops 44 points before the row's end to leave room for the arrow. With a row of 335 the label
  // ends at 291 and the arrow starts at 299.
  owner.selectedDnsLabel = label("selectedDnsLabel", {0, 12, width - 2 * kMargin - 44, 24},
                                 "Google DNS", ui::Font::named("quicksand-medium", 18), kTextGrey);
  owner.selectDnsButton->addSubview(owner.selectedDnsLabel);
  owner.downArrow = outlet<ui::Button>("downArrow", {width - 2 * kMargin - 36, 6, 36, 36});
  owner.downArrow->setImage(ui::Image::named("arrow-down-blue"));
  owner.downArrow->setUserInteractionEnabled(false);  // the row takes the tap
  owner.selectDnsButton->addSubview(owner.downArrow);
  view->addSubview(owner.selectDnsButton);
  // Lies directly under the 48-point row as its underline; a new row height has to be changed here
  // too.
  owner.line = outlet<ui::View>("line", {kMargin, m.selectY + 48, width - 2 * kMargin, 1});
  owner.line->setBackgroundColor(kBlue);
  view->addSubview(owner.line);

  // The four address fields: two IPv4 on the first row, two IPv6 on the second.
  const double half = (width - 2 * kMargin - kFieldGap) / 2;
  // At a width of 375 each half is (375 - 40 - 15) / 2 = 160, so the right column starts at 195
  // and ends at 355, one margin from the edge.
  const double rightX = kMargin + half + kFieldGap;
  auto first =
      addressRow(*view, "dnsFirst", 0, " DNS 1 ", {kMargin, m.firstRowY, half, kFieldHeight});
  auto last = addressRow(*view, "dnsLast", 1, " DNS 2 ", {rightX, m.firstRowY, half, kFieldHeight});
  auto v6First =
      addressRow(*view, "dnsV6First", 2, " DNSv6 1 ", {kMargin, m.secondRowY, half, kFieldHeight});
  auto v6Second =
      addressRow(*view, "dnsV6Second", 3, " DNSv6 2 ", {rightX, m.secondRowY, half, kFieldHeight});
  // addressRow fills in the IPv4 placeholder for every row, so the IPv6 rows replace it
  // afterwards.
  v6First.field->placeholder = "::";
  v6Second.field->placeholder = "::";
  // IPv6 is off until the screen restores the option: the second and fourth rows start hidden.
  for (ui::View* hidden : std::initializer_list<ui::View*>{
           last.frame.get(), last.caption.get(), v6Second.frame.get(), v6Second.caption.get()}) {
    // Frame and caption are faded one by one, because the caption is not inside the frame and
    // would stay visible. Alpha leaves the views in place, so showing them again needs no new
    // layout.
    hidden->setAlpha(0);
  }
  owner.dnsFirstView = first.frame;
  owner.dnsFirstLabel = first.caption;
  owner.dnsFirstTextField = first.field;
  owner.dnsLastView = last.frame;
  owner.dnsLastLabel = last.caption;
  owner.dnsLastTextField = last.field;
  owner.dnsV6FirstView = v6First.frame;
  owner.dnsV6FirstLabel = v6First.caption;
  owner.dnsV6FirstTextField = v6First.field;
  owner.dnsV6SecondView = v6Second.frame;
  owner.dnsV6SecondLabel = v6Second.caption;
  owner.dnsV6SecondTextField = v6Second.field;
  // With IPv6 off the first field takes the whole row.
  owner.dnsFirstViewTrailingConstraint =
      first.frame->trailingAnchor().constraintEqualTo(view->trailingAnchor(), -20);
  // The constraint keeps the frame's right edge 20 points inside the view: at 355 on a 375-point
  // screen. It is stored on the controller so that it can be switched off when the second column
  // is shown.
  owner.dnsFirstViewTrailingConstraint->identifier = "dnsFirstViewTrailingConstraint";
  owner.dnsFirstViewTrailingConstraint->setActive(true);

  auto checkbox = outlet<ui::Button>("enableV6CheckButton", {kMargin, m.checkboxY, 28, 28});
  // Only the selected state gets a picture here, so the tick appears and goes with the button's
  // selected flag.
  checkbox->setImage(ui::Image::named("checkbox"), ui::ControlState::selected);
  owner.setEnableV6CheckButton(checkbox);
  view->addSubview(checkbox);
  owner.enableV6Label = label("enableV6Label", {kMargin + 36, m.checkboxY + 3, 200, 22},
                              "Enable DNSv6", ui::Font::named("quicksand-medium", 15), kTextGrey);
  view->addSubview(owner.enableV6Label);

  // START and the connection state under it.
  const ui::Rect start{(width - m.startSide) / 2, m.startY, m.startSide, m.startSide};
  owner.startButton = outlet<CustomButton>("startButton", start);
  owner.startButton->setTitle("START");
  owner.startButton->setTitleColor(ui::Color::white());
  owner.startButton->titleLabel()->setFont(ui::Font::named("quicksand-bold", 28));
  owner.startButton->setBackgroundColor(kBlue);
  // Half the side turns the square into a circle: 85 for the regular 170.
  owner.startButton->setCornerRadius(m.startSide / 2);
  view->addSubview(owner.startButton);
  // Taking off half of its own 40 points puts the spinner's middle on the middle of START. It is a
  // sibling added after the button, so it is drawn over it.
  owner.activityIndicator = outlet<ui::ActivityIndicatorView>(
      "activityIndicator", {start.center().x - 20, start.center().y - 20, 40, 40});
  owner.activityIndicator->style = ui::ActivityIndicatorStyle::large;
  owner.activityIndicator->color = kBlue;
  view->addSubview(owner.activityIndicator);

  // Follows from START's bottom edge: with the regular metrics 450 + 170 + 30 = 650. The help
  // button and the label below use it too, so they move along.
  const double connectionY = start.maxY() + m.connectionGap;
  owner.connectionLabel =
      label("connectionLabel", {kMargin, connectionY, width - 2 * kMargin - 40, 24},
            "NOT CONNECTED", ui::Font::named("quicksand-bold", 18), kBlue);
  owner.connectionLabel->textAlignment = ui::TextAlignment::center;
  view->addSubview(owner.connectionLabel);
  // The label beside it is 40 points shorter than the full row. On a 375-point screen it ends at
  // 315 and this button starts at 323; the 4 points upwards centre its 32 on the label's 24.
  auto help = outlet<ui::Button>("helpButton", {width - kMargin - 32, connectionY - 4, 32, 32});
  help->setImage(ui::Image::named("help"));
  owner.helpButton = help;
  view->addSubview(help);
  auto connected = label("connectedLabel", {kMargin, connectionY + 26, width - 2 * kMargin, 22}, "",
                         ui::Font::named("quicksand-medium", 15), kTextGrey);
  connected->textAlignment = ui::TextAlignment::center;
  // Starts hidden and without text, as the scene opens in the unconnected state.
  connected->setHidden(true);
  owner.connectedLabel = connected;
  view->addSubview(connected);
  // Repeats the gap already used for the frame, so layout and frame agree. The controller keeps
  // the constraint and can change the distance through its constant.
  auto connectedTop = owner.connectionLabel->topAnchor().constraintEqualTo(
      owner.startButton->bottomAnchor(), m.connectionGap);
  connectedTop->identifier = "connectedButtonTopConstraint";
  connectedTop->setActive(true);
  owner.connectedButtonTopConstraint = connectedTop;

  // The bottom bar; the screen moves it onto the window when it appears.
  auto bar = outlet<ui::ImageView>("tabbarImage", {0, bounds.height() - 65, width, 65});
  bar->setImage(ui::Image::named("tabbar"));
  owner.tabbarImage = bar;
  view->addSubview(bar);
  // The stack is 44 high and the picture behind it 65, so the picture rises 21 points above the
  // tabs. The stack is added after it, or the picture would cover the tabs.
  auto stack = outlet<ui::StackView>("tabbarStackView", {0, bounds.height() - 44, width, 44});
  // Gives each tab the same width: four on a 375-point screen get 93.75 each.
  stack->distribution = ui::StackViewDistribution::fillEqually;
  // The only active entry, since this scene is the DNS tab: it gets the blue title and takes no
  // taps.
  auto dns = tabItem("newVelquorView", "newVelquorLogoImage", "newVelquorButton", "dnsIconBlue",
                     "DNS", true);
  auto vpn = tabItem("newVpnButtonView", "vpnButtonImage", "vpnButton", "vpnGrayWithNotification",
                     "VPN", false);
  auto speed = tabItem("newSpeedTestView", "newSpeedTestViewImage", "newSpeedTestViewButtonLabel",
                       "speedGrey", "Speed Test", false);
  auto advanced = tabItem("newAdvancedView", "newAdvancedViewImage", "newAdvanvedViewButtonLabel",
                          "advancedGrey", "Advanced", false);
  // The order of this list is the order from left to right. The list copies the structs, but the
  // copies share their views, so the outlets set below refer to the very views in the bar.
  for (const auto& tab : {dns, vpn, speed, advanced}) stack->addArrangedSubview(tab.item);
  owner.tabbarStackView = stack;
  view->addSubview(stack);
  owner.newVelquorView = dns.item;
  owner.newVelquorLogoImage = dns.image;
  owner.newVelquorButton = dns.title;
  owner.newVpnButtonView = vpn.item;
  owner.vpnButtonImage = vpn.image;
  owner.vpnButton = vpn.title;
  owner.newSpeedTestView = speed.item;
  owner.newSpeedTestViewImage = speed.image;
  owner.newSpeedTestViewButtonLabel = speed.title;
  owner.newAdvancedView = advanced.item;
  owner.newAdvancedViewImage = advanced.image;
  owner.newAdvanvedViewButtonLabel = advanced.title;
  return view;
}

void registerMainScene() {
  ui::Storyboard::registerScene<MainViewController>(
      "Main", "MainVC",
      [](MainViewController& owner) { return buildMainScene(owner, regularMainSceneMetrics()); });
}

}  // namespace velquor::resources
