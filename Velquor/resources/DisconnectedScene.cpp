// The storyboard scene "DisconnectedVC": the result shown once the device is disconnected.
#include "main_screen/StyledViews.h"
#include "resources/MainStoryboard.h"
#include "screens/DisconnectedViewController.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kTextGrey = ui::Color::white(0.302, 1);

std::shared_ptr<CustomButton> pill(const std::string& name, ui::Rect frame,
                                   const std::string& title) {
  auto button = ui::makeOutlet<CustomButton>(name);
  button->setFrame(frame);
  button->setTitle(title);
  button->setTitleColor(kTextGrey);
  button->setBorderColor(ui::Color::white(0.820, 1));
  button->setBorderWidth(1);
  button->setCornerRadius(frame.height() / 2);
  button->setUserInteractionEnabled(false);  // shows text only
  return button;
}

std::shared_ptr<ui::View> buildDisconnectedScene(DisconnectedViewController& owner) {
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

  auto badge = ui::makeOutlet<ui::ImageView>("disconnectedImage", ui::Image::named("disconnected"));
  badge->setFrame({(width - 120) / 2, top + 80, 120, 120});
  view->addSubview(badge);

  auto title = ui::makeOutlet<ui::Label>("disconnectedTitleLabel");
  title->setFrame({20, top + 220, width - 40, 32});
  title->setText("DISCONNECTED");
  title->setFont(ui::Font::named("quicksand-bold", 26));
  title->setTextColor(kBlue);
  title->textAlignment = ui::TextAlignment::center;
  view->addSubview(title);

  auto name = pill("connectedDns", {40, top + 270, width - 80, 40}, "DNS");
  owner.connectedDns = name;
  view->addSubview(name);
  auto time = pill("connectedTime", {40, top + 322, width - 80, 40}, "00:00:00");
  owner.connectedTime = time;
  view->addSubview(time);
  return view;
}

}  // namespace

void registerDisconnectedScene() {
  ui::Storyboard::registerScene<DisconnectedViewController>("Main", "DisconnectedVC",
                                                            buildDisconnectedScene);
}

}  // namespace velquor::resources
