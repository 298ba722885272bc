// The storyboard scene "ServerListVC" and the interface files of its cells and advertisement.
#include "components/StyledViews.h"
#include "resources/MainStoryboard.h"
#include "screens/QuickAccessCollectionViewCell.h"
#include "screens/QuickAccessHeaderCollectionViewCell.h"
#include "screens/ServerListVC.h"
#include "screens/ServerViewCell.h"
#include "sdk/NativeAdLoader.h"
#include "sdk/SecondaryAdSdk.h"
#include "uikit/Button.h"
#include "uikit/CollectionView.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

// The width cells are built at, equal to the list's width on a 375-point screen: 375 - 2 * 20.
constexpr double kCellWidth = 335;
const ui::Color kPage = ui::Color::rgb(0.957, 0.965, 0.984);
const ui::Color kNavy = ui::Color::rgb(0, 0, 0.373);

// Lays out a fixed back button and title with the list filling the rest of the page. The owner
// must already be held by a shared_ptr, because shared_from_this throws otherwise.
std::shared_ptr<ui::View> buildServerListScene(ServerListVC& owner) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double top = ui::Screen::main().safeAreaInsets().top;
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(kPage);

  auto back = ui::makeOutlet<ui::Button>("backButton");
  back->setFrame({12, top + 8, 44, 44});
  back->setImage(ui::Image::named("back"));
  // The handler holds the screen weakly, so the button does not keep alive the screen whose view
  // it sits in. If the screen is gone, the lock fails and the tap does nothing.
  back->addTarget(
      [weak = std::weak_ptr<ServerListVC>(
           std::static_pointer_cast<ServerListVC>(owner.shared_from_this()))](ui::Control&) {
        if (auto screen = weak.lock()) screen->backHomeClicked();
      },
      ui::ControlEvents::touchUpInside);
  view->addSubview(back);

  auto title = ui::makeOutlet<ui::Label>("serverListTitle");
  // Equal margins of 64 keep the title centred on the screen and 8 points clear of the back
  // button, which ends at 56.
  title->setFrame({64, top + 8, bounds.width() - 128, 44});
  title->setText("Select Location");
  title->setFont(ui::Font::named("quicksand-bold", 20));
  title->setTextColor(kNavy);
  title->textAlignment = ui::TextAlignment::center;
  view->addSubview(title);

  // 8 points below the back button and title, which end at top + 52. On a 667-point screen with an
  // inset of 20 the list starts at 80 and is 587 high.
  const double listTop = top + 60;
  ui::CollectionViewFlowLayout layout;
  layout.minimumLineSpacing = 8;
  // Rows are asked their size as they come into view: a list of thousands opens as fast as a
  // short one. A header's size is the estimate until the first row has been asked.
  layout.estimatedItemSize = {bounds.width() - 40, 30};
  auto list = ui::makeOutlet<ui::CollectionView>(
      "collectionview", ui::Rect{20, listTop, bounds.width() - 40, bounds.height() - listTop},
      layout);
  list->setBackgroundColor(ui::Color::clear());
  view->addSubview(list);
  owner.collectionview = list;
  return view;
}

// Sets only the name, frame and font; text and colour are left unset, and the caller adds the
// label to a view.
std::shared_ptr<ui::Label> cellLabel(const std::string& name, ui::Rect frame) {
  auto label = ui::makeOutlet<ui::Label>(name);
  label->setFrame(frame);
  label->setFont(ui::Font::named("Quicksand-Medium", 14));
  return label;
}

// Builds the plain server row. Its views hang in one full-size container, and the outlets are set
// on the cell itself, so the responder argument is not used.
ui::Nib::Objects serverViewCell(ui::Responder*) {
  auto cell = std::make_shared<ServerViewCell>(ui::Rect{0, 0, kCellWidth, 64});
  auto general = ui::makeOutlet<CustomView>("generalView");
  general->setFrame({0, 0, kCellWidth, 64});
  general->setBackgroundColor(ui::Color::white());
  auto flag = ui::makeOutlet<ui::ImageView>("countryImage");
  flag->setFrame({16, 16, 48, 32});
  // The name runs from 76 to 251 and the use label from 259 to 319, leaving 16 points at the right
  // edge, the same as at the left of the flag.
  auto name = cellLabel("serverLabel", {76, 0, kCellWidth - 160, 64});
  auto use = cellLabel("useLabel", {kCellWidth - 76, 0, 60, 64});
  general->addSubview(flag);
  general->addSubview(name);
  general->addSubview(use);
  cell->contentView()->addSubview(general);
  cell->generalView = general;
  cell->countryImage = flag;
  cell->serverLabel = name;
  cell->useLabel = use;
  return {cell};
}

// Builds the quick access row: the same size as a server row, but on a navy rounded card and with
// a second text line and a tag.
ui::Nib::Objects quickAccessCell(ui::Responder*) {
  auto cell = std::make_shared<QuickAccessCollectionViewCell>(ui::Rect{0, 0, kCellWidth, 64});
  auto back = ui::makeOutlet<CustomView>("backView");
  back->setFrame({0, 0, kCellWidth, 64});
  back->setBackgroundColor(kNavy);
  back->setCornerRadius(16);
  auto image = ui::makeOutlet<ui::ImageView>("countryImage");
  image->setFrame({16, 16, 32, 32});
  // Name and description are two 24-point lines, at y 8 to 32 and 32 to 56, which centres the pair
  // in the 64-point row.
  auto name = cellLabel("serverNameLabel", {60, 8, kCellWidth - 150, 24});
  auto description = cellLabel("serverDescriptionLabel", {60, 32, kCellWidth - 150, 24});
  auto tag = ui::makeOutlet<CustomButton>("newLabel");
  tag->setFrame({kCellWidth - 140, 8, 40, 20});
  // Half the tag's height of 20, which gives it fully round ends.
  tag->setCornerRadius(10);
  auto use = cellLabel("useLabel", {kCellWidth - 76, 0, 60, 64});
  // The views have different types, so the vector's element type is spelled out as the common
  // base. The order is also the drawing order: the tag follows the name and lies on top where
  // their frames share x 195 to 235.
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{image, name, description, tag, use})
    back->addSubview(v);
  cell->contentView()->addSubview(back);
  cell->backView = back;
  cell->countryImage = image;
  cell->serverNameLabel = name;
  cell->serverDescriptionLabel = description;
  cell->newLabel = tag;
  cell->useLabel = use;
  return {cell};
}

ui::Nib::Objects quickAccessHeader(ui::Responder*) {
  // The height of 30 matches the estimated item height in the list's layout.
  auto cell = std::make_shared<QuickAccessHeaderCollectionViewCell>(ui::Rect{0, 0, kCellWidth, 30});
  auto label = cellLabel("headerLabel", {4, 0, kCellWidth - 8, 30});
  cell->contentView()->addSubview(label);
  cell->headerLabel = label;
  return {cell};
}

// The advertisement's layout: the tagged views the native-ad binder names.
ui::Nib::Objects nativeAdView(ui::Responder*) {
  auto ad = std::make_shared<sdk::NativeAdView>(ui::Rect{0, 0, kCellWidth, 120});
  // The parts get no name and no frame, only a tag, so the tag is what tells them apart.
  for (int tag : {1034, 1033, 1031, 1023, 1037, 1024}) {
    auto part = std::make_shared<ui::View>();
    part->setTag(tag);
    ad->addSubview(part);
  }
  return {ad};
}

}  // namespace

// The strings are the lookup keys and need not match the class names: "QuickAccessCell" yields a
// QuickAccessCollectionViewCell. The scene goes under the storyboard "Main", like the menu scene.
void registerServerListScene() {
  ui::Storyboard::registerScene<ServerListVC>("Main", "ServerListVC", buildServerListScene);
  ui::Nib::registerNib("ServerViewCell", serverViewCell);
  ui::Nib::registerNib("QuickAccessCell", quickAccessCell);
  ui::Nib::registerNib("QuickAccessHeader", quickAccessHeader);
  ui::Nib::registerNib("NativeAdView", nativeAdView);
  // Has the same 335 by 120 size as "NativeAdView", but adds no tagged parts.
  ui::Nib::registerNib("nativeAdCell", [](ui::Responder*) -> ui::Nib::Objects {
    return {std::make_shared<sdk::SecondaryNativeAdView>(ui::Rect{0, 0, kCellWidth, 120})};
  });
}

}  // namespace velquor::resources
