// The storyboard scene "ConnectedVC": the result shown once the device is connected.
#include "main_screen/StyledViews.h"
#include "resources/MainStoryboard.h"
#include "screens/ConnectedViewController.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

const ui::Color kGreen = ui::Color::rgb(76 / 255.0, 176 / 255.0, 80 / 255.0);
const ui::Color kTextGrey = ui::Color::white(0.302, 1);

std::shared_ptr<ui::View> buildConnectedScene(ConnectedViewController& owner) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.width();
  const double top = ui::Screen::main().safeAreaInsets().top;
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  auto close = ui::makeOutlet<ui::Button>("closeButton");
  close->setFrame({width - 56, top + 8, 44, 44});
  close->setImage(ui::Image::named("close"));
  owner.closeButton = close;
  view->addSubview(close);

  auto badge = ui::makeOutlet<ui::ImageView>("connectedImage", ui::Image::named("connected"));
  badge->setFrame({(width - 120) / 2, top + 80, 120, 120});
  view->addSubview(badge);

  auto title = ui::makeOutlet<ui::Label>("connectedTitleLabel");
  title->setFrame({20, top + 220, width - 40, 32});
  title->setText("CONNECTED");
  title->setFont(ui::Font::named("quicksand-bold", 26));
  title->setTextColor(kGreen);
  title->textAlignment = ui::TextAlignment::center;
  view->addSubview(title);

  auto name = ui::makeOutlet<ui::Label>("connectedDNSLabel");
  name->setFrame({20, top + 260, width - 40, 26});
  name->setFont(ui::Font::named("quicksand-medium", 18));
  name->setTextColor(kTextGrey);
  name->textAlignment = ui::TextAlignment::center;
  owner.connectedDNSLabel = name;
  view->addSubview(name);
  return view;
}

}  // namespace

void registerConnectedScene() {
  ui::Storyboard::registerScene<ConnectedViewController>("Main", "ConnectedVC",
                                                         buildConnectedScene);
}

}  // namespace velquor::resources
