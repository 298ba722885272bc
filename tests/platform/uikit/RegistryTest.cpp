/*
 * Registers views built in code under storyboard scene and interface file names, then loads them
 * by name and checks which outlets get connected and when. A registered builder makes the view
 * tree, stores the outlets in the owner it is given, and hands the tree back. Registration comes
 * before the lookup in each test; a lookup under an unknown name gives a null or empty result and
 * one line in the system log.
 */
#include "UiFixture.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"

using namespace ui;

namespace {

class ConsentController : public ViewController {
 public:
  std::shared_ptr<Label> headerLabel;
  std::weak_ptr<Button> acceptButton;  // a weak outlet: the view tree keeps it
  bool headerAtLoad = false;
  // Notes whether the outlet was already connected at this moment, which a check made after
  // loading could not tell.
  void viewDidLoad() override { headerAtLoad = headerLabel != nullptr; }
};

// A view that loads its interface file in its constructor, as the popups do.
class HelpView : public View {
 public:
  std::shared_ptr<View> contentView;
  std::shared_ptr<Button> okButton;
  HelpView() {
    // No shared_ptr owns this object yet while its constructor runs, so the owner is passed as a
    // raw pointer. The builder fills the two outlets above during this call, which works because
    // members are initialised before the constructor body.
    auto objects = Nib::loadNibNamed("HelpView", this);
    if (!objects.empty()) addSubview(objects.front());
  }
};

class RegistryTest : public uitest::UiTest {};

// Instantiating a scene makes only the controller; its builder runs when the view is first needed,
// and before viewDidLoad.
TEST_F(RegistryTest, AStoryboardSceneMakesItsControllerAndConnectsOutletsWhenTheViewLoads) {
  Storyboard::registerScene<ConsentController>("Main", "ConsentVC", [](ConsentController& owner) {
    auto view = std::make_shared<View>();
    owner.headerLabel = makeOutlet<Label>("headerLabel");
    owner.headerLabel->setText("Privacy");
    auto accept = makeOutlet<Button>("acceptButton");
    accept->setTitle("Accept");
    // The controller's reference is weak, so the button lives on only because it is added to the
    // view below before the local pointer goes away.
    owner.acceptButton = accept;
    view->addSubview(owner.headerLabel);
    view->addSubview(accept);
    return view;
  });
  auto board = Storyboard::named("Main");
  ASSERT_TRUE(board);
  auto consent = board->instantiate<ConsentController>("ConsentVC");
  ASSERT_TRUE(consent);
  EXPECT_EQ(consent->storyboardName(), "Main");
  EXPECT_EQ(consent->headerLabel, nullptr) << "outlets connect with the view, not before";
  window->setRootViewController(consent);
  window->makeKeyAndVisible();
  EXPECT_TRUE(consent->headerAtLoad);
  EXPECT_EQ(Driver::find<Label>("headerLabel"), consent->headerLabel);
  EXPECT_EQ(Driver::findButton("Accept"), consent->acceptButton.lock());
  // Two instances get two view trees.
  auto other = board->instantiate<ConsentController>("ConsentVC");
  // Loads the view without a window. The builder runs once more, so the second controller gets a
  // label of its own.
  other->loadViewIfNeeded();
  EXPECT_NE(other->headerLabel, consent->headerLabel);

  vtest::CapturedConsole console;
  EXPECT_EQ(board->instantiateViewController("MainVC"), nullptr);
  EXPECT_EQ(Storyboard::named("Missing"), nullptr);
  EXPECT_EQ(console.systemLog().size(), 2u);
}

TEST_F(RegistryTest, AnInterfaceFileConnectsItsOwnersOutletsAlsoInsideTheOwnersConstructor) {
  Nib::registerNib<HelpView>("HelpView", [](HelpView* owner) -> Nib::Objects {
    auto content = makeOutlet<View>("contentView");
    auto ok = makeOutlet<Button>("okButton");
    content->addSubview(ok);
    // The owner is null when the file is loaded without a HelpView. The views are built all the
    // same, and just the outlet assignments are skipped.
    if (owner) {
      owner->contentView = content;
      owner->okButton = ok;
    }
    return {content};
  });
  auto help = std::make_shared<HelpView>();
  ASSERT_TRUE(help->contentView);
  EXPECT_EQ(help->contentView->superview(), help);
  EXPECT_EQ(help->okButton->superview(), help->contentView);

  // Another owner type gets the views but no outlets.
  auto views = Nib::loadNibNamed("HelpView", nullptr);
  // Only the top-level object is returned; the button is reached through its parent, the content
  // view.
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views.front()->identifier(), "contentView");
  vtest::CapturedConsole console;
  EXPECT_TRUE(Nib::loadNibNamed("NoSuchFile", nullptr).empty());
  EXPECT_EQ(console.systemLog().size(), 1u);
}

// The name given to the base constructor selects the registered builder, and the first call of
// view() runs it. The builder's top object then becomes the controller's view, linked back to it.
TEST_F(RegistryTest, AControllerMadeWithANibNameLoadsItsViewFromThatFile) {
  class FeedbackController : public ViewController {
   public:
    FeedbackController() : ViewController("Feedback") {}
    std::shared_ptr<Label> headerLabel;
  };
  Nib::registerNib<FeedbackController>("Feedback", [](FeedbackController* owner) -> Nib::Objects {
    auto root = makeOutlet<View>("feedbackRoot");
    if (owner) {
      owner->headerLabel = makeOutlet<Label>("headerLabel");
      root->addSubview(owner->headerLabel);
    }
    return {root};
  });
  auto feedback = std::make_shared<FeedbackController>();
  EXPECT_EQ(feedback->view()->identifier(), "feedbackRoot");
  ASSERT_TRUE(feedback->headerLabel);
  EXPECT_EQ(feedback->headerLabel->superview(), feedback->view());
  EXPECT_EQ(feedback->view()->viewController(), feedback);
  // The base class made without a name builds a default view of 375 x 812.
  EXPECT_EQ(std::make_shared<ViewController>()->view()->bounds(), Rect(0, 0, 375, 812))
      << "without a file: a plain view of the screen's size";
}

}  // namespace
