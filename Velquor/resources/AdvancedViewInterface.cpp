// The interface file "AdvancedView": the advanced tab, with its status cards and the list of the
// user's own resolver entries. Until the first entry exists a large card invites adding one.
#include "main_screen/AdvancedView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

namespace {

const ui::Color kTextGrey = ui::Color::white(0.302, 1);

// Creates a label in the tab's font; the colour is grey unless the caller passes another.
std::shared_ptr<ui::Label> label(const std::string& name, ui::Rect frame, const std::string& text,
                                 double size, ui::Color colour = kTextGrey) {
  auto l = ui::makeOutlet<ui::Label>(name);
  l->setFrame(frame);
  l->setText(text);
  l->setFont(ui::Font::named("quicksand-medium", size));
  l->setTextColor(colour);
  return l;
}

// White rounded panel used for the status cards, the invitation card and the background of each
// entry cell.
std::shared_ptr<CustomView> card(const std::string& name, ui::Rect frame) {
  auto view = ui::makeOutlet<CustomView>(name);
  view->setFrame(frame);
  view->setBackgroundColor(ui::Color::white());
  view->setCornerRadius(12);
  return view;
}

}  // namespace

void registerAdvancedViewInterface() {
  ui::Nib::registerNib<AdvancedView>("AdvancedView", [](AdvancedView* owner) -> ui::Nib::Objects {
    // Screen size and safe area are read when the content is built, so the frames below are fixed
    // for that size.
    const ui::Rect bounds = ui::Screen::main().bounds();
    const double top = ui::Screen::main().safeAreaInsets().top;
    const double width = bounds.width();
    auto content = ui::makeOutlet<ui::View>("contentView");
    content->setFrame(bounds);
    content->setBackgroundColor(ui::Color::white());
    content->addSubview(popupTitle("advancedTitleLabel", "Advanced", width, top + 14));

    auto menu = ui::makeOutlet<ui::Button>("menuButton");
    menu->setFrame({12, top + 6, 44, 44});
    menu->setImage(ui::Image::named("menu"));
    content->addSubview(menu);
    auto share = ui::makeOutlet<ui::Button>("shareButton");
    share->setFrame({width - 56, top + 6, 44, 44});
    share->setImage(ui::Image::named("share"));
    content->addSubview(share);

    // The 48 points are two outer margins and one gap of 16 each. On a width of 375 each card is
    // 163.5 wide, and the second runs from 195.5 to 359.
    const double cardWidth = (width - 48) / 2;
    auto status = card("statusView", {16, top + 64, cardWidth, 72});
    status->addSubview(label("statusTitleLabel", {12, 10, cardWidth - 24, 20}, "Status", 13));
    // The starting text, which stays until the owner's outlet is given another one.
    auto statusText = label("statusLabel", {12, 34, cardWidth - 24, 26}, "Not Connected", 17,
                            ui::Color::rgb(0, 122 / 255.0, 193 / 255.0));
    status->addSubview(statusText);
    content->addSubview(status);
    auto provider = card("providerView", {32 + cardWidth, top + 64, cardWidth, 72});
    provider->addSubview(label("providerTitleLabel", {12, 10, cardWidth - 24, 20}, "DNS", 13));
    auto providerText = label("providerLabel", {12, 34, cardWidth - 24, 26}, "Not Connected", 17,
                              ui::Color::rgb(0, 122 / 255.0, 193 / 255.0));
    provider->addSubview(providerText);
    content->addSubview(provider);

    content->addSubview(
        label("customDnsTitleLabel", {16, top + 152, width - 88, 28}, "My DNS Servers", 17));
    auto addButton = ui::makeOutlet<ui::Button>("addCustomDnsButton");
    addButton->setFrame({width - 60, top + 144, 44, 44});
    addButton->setImage(ui::Image::named("plus"));
    // Hidden at first together with the list, while the large card is visible. This is the state
    // without entries, and the three have to be switched together.
    addButton->setHidden(true);
    content->addSubview(addButton);

    const double listTop = top + 196;
    // Shares its origin and width with the list below, so only one of the two should be visible at
    // a time. Its height equals that of one entry row.
    auto addCard = card("addCustomDnsButtonView", {16, listTop, width - 32, 129});
    addCard->addSubview(
        label("addCustomDnsLabel", {16, 50, width - 64, 28}, "+ Add Custom DNS", 17));
    content->addSubview(addCard);
    // Above the bottom bar.
    auto list = ui::makeOutlet<ui::CollectionView>("customDNSCollectionView");
    // Leaves 110 points free at the bottom: with a screen height of 812 and a top inset of 44 the
    // list starts at 240 and is 462 high.
    list->setFrame({16, listTop, width - 32, bounds.height() - listTop - 110});
    // The user's own entries may run to thousands: rows are asked their size as they show.
    list->layout.estimatedItemSize = {width - 32, 129};
    list->setHidden(true);
    content->addSubview(list);

    // The outlets are connected only when an owner is given; the content is returned in either
    // case.
    if (owner) {
      owner->contentView = content;
      owner->menuButton = menu;
      owner->shareButton = share;
      owner->statusView = status;
      owner->statusLabel = statusText;
      owner->providerView = provider;
      owner->providerLabel = providerText;
      owner->addCustomDnsButtonView = addCard;
      owner->addCustomDnsButton = addButton;
      owner->customDNSCollectionView = list;
    }
    return {content};
  });
}

// The interface file "CustomDNSCell": one own entry as a card, 129 points high.
void registerCustomDNSCellInterface() {
  // The owner argument is unused: the cell is the root object and carries its own outlets. Its
  // width matches the list's, the screen width less 32.
  ui::Nib::registerNib("CustomDNSCell", [](ui::Responder*) -> ui::Nib::Objects {
    const double width = ui::Screen::main().bounds().width() - 32;
    auto cell = std::make_shared<CustomDNSCell>(ui::Rect{0, 0, width, 129});
    // An inset of 4 on every side leaves 121 of the 129 points.
    auto back = card("backView", {4, 4, width - 8, 121});
    cell->contentView()->addSubview(back);
    // The name ends at width - 98, two points before the edit button, so a wider label would run
    // under it.
    auto name = label("nameLabel", {12, 8, width - 110, 24}, "", 17);
    back->addSubview(name);
    auto edit = ui::makeOutlet<ui::Button>("editButton");
    edit->setFrame({width - 96, 4, 40, 40});
    edit->setImage(ui::Image::named("edit"));
    back->addSubview(edit);
    auto remove = ui::makeOutlet<ui::Button>("removeButton");
    remove->setFrame({width - 52, 4, 40, 40});
    remove->setImage(ui::Image::named("delete"));
    back->addSubview(remove);
    // On a cell width of 343 a column is 155.5 wide. The second one starts at 175.5 and ends at
    // 331, inside the 335 points of the card.
    const double column = (width - 32) / 2;
    std::shared_ptr<ui::Label> lines[4];
    const char* names[4] = {"dnsV4FirstLabel", "dnsV4SecondLabel", "dnsV6FirstLabel",
                            "dnsV6SecondLabel"};
    const char* captions[4] = {"IPv4 1", "IPv4 2", "IPv6 1", "IPv6 2"};
    for (int i = 0; i < 4; ++i) {
      // The remainder picks the column and the integer division the row, so IPv4 stands above
      // IPv6. Index 3 goes to the right column at y 78, and its value line ends at 114, still
      // within the card.
      const double x = 12 + (i % 2) * (column + 8);
      const double y = 40 + (i / 2) * 38;
      back->addSubview(label(std::string("dnsCaption") + std::to_string(i), {x, y, column, 16},
                             captions[i], 11, ui::Color::white(0.6, 1)));
      lines[i] = label(names[i], {x, y + 16, column, 20}, "", 14);
      back->addSubview(lines[i]);
    }
    cell->backView = back;
    cell->nameLabel = name;
    cell->editButton = edit;
    cell->removeButton = remove;
    // The indexes follow the order of the names array; reordering that array would put addresses
    // under the wrong caption.
    cell->dnsV4FirstLabel = lines[0];
    cell->dnsV4SecondLabel = lines[1];
    cell->dnsV6FirstLabel = lines[2];
    cell->dnsV6SecondLabel = lines[3];
    return {cell};
  });
}

}  // namespace velquor::resources
