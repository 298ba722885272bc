// The interface file "VpnPageView": the VPN tab.
#include "main_screen/VpnPageView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

namespace {

const ui::Color kTextGrey = ui::Color::white(0.302, 1);

// Gives the page's labels one look: bold, grey and centred. `name` is the outlet name, not the
// shown text. Callers may change the label afterwards, as the country name does with its
// alignment.
std::shared_ptr<ui::Label> text(const std::string& name, ui::Rect frame, const std::string& value,
                                double size) {
  auto label = ui::makeOutlet<ui::Label>(name);
  label->setFrame(frame);
  label->setText(value);
  label->setFont(ui::Font::named("quicksand-bold", size));
  label->setTextColor(kTextGrey);
  label->textAlignment = ui::TextAlignment::center;
  return label;
}

}  // namespace

void registerVpnPageViewInterface() {
  ui::Nib::registerNib<VpnPageView>("VpnPageView", [](VpnPageView* owner) -> ui::Nib::Objects {
    const ui::Rect bounds = ui::Screen::main().bounds();
    const double width = bounds.width();
    const double top = ui::Screen::main().safeAreaInsets().top;
    auto content = ui::makeOutlet<ui::View>("contentView");
    content->setFrame(bounds);
    content->setBackgroundColor(ui::Color::white());

    auto menu = ui::makeOutlet<ui::Button>("menuButton");
    menu->setFrame({12, top + 6, 44, 44});
    menu->setImage(ui::Image::named("menu"));
    content->addSubview(menu);
    auto title = text("pageTitleLabel", {70, top + 12, width - 140, 32}, "VPN", 24);
    content->addSubview(title);

    auto serverList = ui::makeOutlet<ui::Control>("serverListButton");
    serverList->setFrame({24, top + 70, width - 48, 56});
    serverList->setBackgroundColor(ui::Color::white(0.97, 1));
    auto flag =
        ui::makeOutlet<ui::ImageView>("countryFlagImageView", ui::Image::named("bestLocationIcon"));
    // Frames of the flag and the name are relative to the row, not the page. In the 56-point row,
    // 12 + 32 + 12 centres the flag and 16 + 24 + 16 the name; the name starts 12 points after the
    // flag ends.
    flag->setFrame({12, 12, 32, 32});
    serverList->addSubview(flag);
    auto country = text("selectedCountryNameLabel", {56, 16, width - 140, 24}, "Best Location", 17);
    country->textAlignment = ui::TextAlignment::left;
    serverList->addSubview(country);
    content->addSubview(serverList);

    // An image view under a button's name: no target is attached here, so tap handling has to be
    // added through the outlet.
    auto action =
        ui::makeOutlet<ui::ImageView>("vpnActionButton", ui::Image::named("vpnNotConnected"));
    action->setFrame({(width - 200) / 2, top + 170, 200, 200});
    content->addSubview(action);
    auto animation =
        ui::makeOutlet<ui::AnimationView>("vpnButtonAnimationView", "vpnButtonAnimation");
    // Copies the frame the image was just given, so the two overlap exactly; the image's frame
    // must be set first.
    animation->setFrame(action->frame());
    animation->setAlpha(0);
    content->addSubview(animation);
    auto status = text("vpnStatusButton", {24, top + 390, width - 48, 28}, "Not Connected", 20);
    content->addSubview(status);
    auto time = text("timeLabel", {24, top + 424, width - 48, 28}, "00:00:00", 18);
    content->addSubview(time);

    // Owner and tree share the same views, so a later change through an outlet shows on the page.
    // A null owner still gets the tree.
    if (owner) {
      owner->contentView = content;
      owner->menuButton = menu;
      owner->pageTitleLabel = title;
      owner->serverListButton = serverList;
      owner->vpnActionButton = action;
      owner->vpnStatusButton = status;
      owner->timeLabel = time;
      owner->countryFlagImageView = flag;
      owner->selectedCountryNameLabel = country;
      owner->vpnButtonAnimationView = animation;
    }
    return {content};
  });
}

}  // namespace velquor::resources
