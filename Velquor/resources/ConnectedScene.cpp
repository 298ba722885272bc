// The storyboard scene "ConnectedVC": the result shown once the device is connected.
#include "components/StyledViews.h"
#include "resources/MainStoryboard.h"
#include "resources/ResultScreenLayout.h"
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

// Fills the shared result layout with the parts this screen adds and sets the controller's outlets
// on the way.
std::shared_ptr<ui::View> buildConnectedScene(ConnectedViewController& owner) {
  auto screen = makeResultScreenLayout("connectedImage", "connected", "connectedTitleLabel",
                                       "CONNECTED", kGreen);
  auto view = screen.view;
  const double width = screen.width;
  // Only handed over here; no action is attached to it in this builder.
  owner.closeButton = screen.closeButton;

  auto name = ui::makeOutlet<ui::Label>("connectedDNSLabel");
  // The label is 26 points high and the panels start 44 below contentTop, which leaves a gap of
  // 18.
  name->setFrame({20, screen.contentTop, width - 40, 26});
  name->setFont(ui::Font::named("quicksand-medium", 18));
  name->setTextColor(kTextGrey);
  name->textAlignment = ui::TextAlignment::center;
  owner.connectedDNSLabel = name;
  screen.scrollView->addSubview(name);
  // The owner's suggestion label is looked up only after this call, which is given the owner, so
  // the order should be kept.
  addResultPanels(screen, owner, screen.contentTop + 44);
  // This screen shows its suggestion count once it has appeared.
  if (auto suggestion = owner.suggestionLabel.lock()) suggestion->setAlpha(0);
  return view;
}

}  // namespace

// Has to run before the scene is instantiated by this storyboard and scene name.
void registerConnectedScene() {
  ui::Storyboard::registerScene<ConnectedViewController>("Main", "ConnectedVC",
                                                         buildConnectedScene);
}

}  // namespace velquor::resources
