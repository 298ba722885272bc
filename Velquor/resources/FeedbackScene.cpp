// The storyboard scene "FeedbackVC": the message, the photo to attach and SEND.
#include "resources/MenuScreensLayout.h"
#include "screens/FeedbackViewController.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"

namespace velquor::resources {

namespace {

// The shared menu page comes first because its contentTop and width place everything else. From
// contentTop down, the text covers 0 to 200, the photo 216 to 336 and SEND 360 to 410.
std::shared_ptr<ui::View> buildFeedbackScene(FeedbackViewController& owner) {
  auto page = makeMenuPage("backButton", "back", "feedbackTitleLabel", "Feedback");
  owner.backButton = page.closeButton;
  const double width = page.width;
  auto text = ui::makeOutlet<ui::TextView>("feedbackTextView",
                                           ui::Rect{24, page.contentTop, width - 48, 200});
  // The border is set on the layer, as a text view has no frame line by default.
  text->layer()->borderColor = ui::Color::white(0.820, 1);
  text->layer()->borderWidth = 1;
  page.view->addSubview(text);
  owner.feedbackTextView = text;
  auto photo = ui::makeOutlet<ui::ImageView>("feedbackImageView", ui::Image::named("add-photo"));
  photo->setFrame({24, page.contentTop + 216, 120, 120});
  // Image views ignore touches by default in UIKit, and this one has to take the tap that picks a
  // photo.
  photo->setUserInteractionEnabled(true);
  page.view->addSubview(photo);
  owner.feedbackImageView = photo;
  auto send = ui::makeOutlet<CustomButton>("sendButton",
                                           ui::Rect{24, page.contentTop + 360, width - 48, 50});
  send->setTitle("SEND");
  send->setTitleColor(ui::Color::white());
  send->setBackgroundColor(kMenuBlue);
  send->setCornerRadius(25);
  page.view->addSubview(send);
  owner.sendButton = send;
  return page.view;
}

}  // namespace

void registerFeedbackScene() {
  ui::Storyboard::registerScene<FeedbackViewController>("Main", "FeedbackVC", buildFeedbackScene);
}

}  // namespace velquor::resources
