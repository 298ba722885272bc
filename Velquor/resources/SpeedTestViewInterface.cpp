// The interface file "SpeedTestView": the speed-test tab.
#include "main_screen/SpeedTestView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

namespace {

// Colour parts run from 0 to 1. The divisor is 255.0 because 3 / 255 in whole numbers would be 0;
// as written it is about 0.012.
const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kTextGrey = ui::Color::white(0.302, 1);

}  // namespace

void registerSpeedTestViewInterface() {
  // The builder runs when the interface is loaded, not when it is registered, so it reads the
  // screen size and insets at that moment. Nothing here recomputes the frames if the bounds change
  // later.
  ui::Nib::registerNib<SpeedTestView>(
      "SpeedTestView", [](SpeedTestView* owner) -> ui::Nib::Objects {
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
        auto title = ui::makeOutlet<ui::Label>("speedTestTitleLabel");
        // The 70 points kept on both sides centre the title: on a 390-point screen it is 250 wide
        // with its middle at 195. Its vertical middle, top + 28, matches that of the two 44-point
        // buttons beside it.
        title->setFrame({70, top + 12, width - 140, 32});
        title->setText("Speed Test");
        title->setFont(ui::Font::named("quicksand-bold", 24));
        title->setTextColor(kTextGrey);
        title->textAlignment = ui::TextAlignment::center;
        content->addSubview(title);
        auto add = ui::makeOutlet<ui::Button>("addCustomDNSButton");
        add->setFrame({width - 56, top + 6, 44, 44});
        add->setImage(ui::Image::named("share"));
        content->addSubview(add);

        auto car = ui::makeOutlet<ui::ImageView>("carImageView", ui::Image::named("car"));
        car->setFrame({(width - 200) / 2, top + 120, 200, 120});
        content->addSubview(car);
        // The car plays its loop from the start.
        auto animation = ui::makeOutlet<ui::AnimationView>("animationView", "carLoop");
        // Shares its centre with the car image: both have their middle at top + 180, and the
        // animation reaches 20 points further on every side.
        animation->setFrame({(width - 240) / 2, top + 100, 240, 160});
        content->addSubview(animation);
        auto state = ui::makeOutlet<ui::Label>("stateLabel");
        state->setFrame({24, top + 260, width - 48, 60});
        state->numberOfLines = 0;
        state->setText("TAP START TO FIND THE FASTEST DNS SERVER");
        state->setFont(ui::Font::named("quicksand-bold", 15));
        state->setTextColor(kTextGrey);
        state->textAlignment = ui::TextAlignment::center;
        content->addSubview(state);
        auto start = ui::makeOutlet<ui::Button>("startButton");
        start->setFrame({(width - 160) / 2, top + 340, 160, 52});
        start->setTitle("START");
        start->setTitleColor(ui::Color::white());
        start->setBackgroundColor(kBlue);
        content->addSubview(start);
        auto results = ui::makeOutlet<ui::CollectionView>("dnsListCollectionView");
        // The list covers the car, the label and the start button, so it begins fully transparent.
        // Its bottom edge is bounds.height() - 80: with height 844 and inset 47 it runs from 107
        // to 764.
        results->setFrame({0, top + 60, width, bounds.height() - top - 140});
        results->setAlpha(0);
        // One row per resolver, the user's own ones included: asked their size as they show.
        results->layout.estimatedItemSize = {width, 77};
        content->addSubview(results);
        auto restart = ui::makeOutlet<CustomButton>("restartButton");
        // Lies over the list's lower right corner, so it is added after the list to stay in front.
        restart->setFrame({width - 93, bounds.height() - 185, 76, 76});
        restart->setImage(ui::Image::named("reload"));
        restart->setHidden(true);
        content->addSubview(restart);

        // Without an owner the tree is still built and returned, but no outlets are filled. The
        // title gets no outlet and stays reachable only as a child of the content view.
        if (owner) {
          owner->contentView = content;
          owner->menuButton = menu;
          owner->addCustomDNSButton = add;
          owner->startButton = start;
          owner->restartButton = restart;
          owner->dnsListCollectionView = results;
          owner->stateLabel = state;
          owner->carImageView = car;
          owner->animationView = animation;
        }
        return {content};
      });
}

}  // namespace velquor::resources
