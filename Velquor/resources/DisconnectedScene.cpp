// The storyboard scene "DisconnectedVC": the result shown once the device is disconnected.
#include "components/StyledViews.h"
#include "resources/MainStoryboard.h"
#include "resources/ResultScreenLayout.h"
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

// A button used as a bordered text box. The radius follows the frame's height, so the ends stay
// round at other sizes: 40 high gives 20.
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

// The shared result layout has to come first, since it supplies the scroll view, the width and the
// height at which free space begins. Measured from there, the name covers 10 to 50, the time 62 to
// 102, and the panels start at 116. A taller pill therefore means moving what is below it.
std::shared_ptr<ui::View> buildDisconnectedScene(DisconnectedViewController& owner) {
  auto screen = makeResultScreenLayout("disconnectedImage", "disconnected",
                                       "disconnectedTitleLabel", "DISCONNECTED", kBlue);
  auto view = screen.view;
  const double width = screen.width;
  owner.closeButton = screen.closeButton;

  auto name = pill("connectedDns", {40, screen.contentTop + 10, width - 80, 40}, "DNS");
  owner.connectedDns = name;
  // Added to the scroll view, not to the root view, so that it scrolls with the rest of the
  // content.
  screen.scrollView->addSubview(name);
  auto time = pill("connectedTime", {40, screen.contentTop + 62, width - 80, 40}, "00:00:00");
  owner.connectedTime = time;
  screen.scrollView->addSubview(time);
  addResultPanels(screen, owner, screen.contentTop + 116);
  return view;
}

}  // namespace

void registerDisconnectedScene() {
  ui::Storyboard::registerScene<DisconnectedViewController>("Main", "DisconnectedVC",
                                                            buildDisconnectedScene);
}

}  // namespace velquor::resources
