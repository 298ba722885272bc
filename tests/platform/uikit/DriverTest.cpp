/*
 * Checks how the Driver, which stands in for a user's finger, finds a view and decides whether a
 * tap can reach it. A search goes by outlet name first and then by shown title or text, preferring
 * views that can be reached. The tap is then tested against the view, its ancestors and whatever
 * covers it, and goes to a button or to the nearest recogniser up the tree. A tap that cannot land
 * returns a result that is false and carries the reason as text, so tests compare the exact
 * wording. The fixture's button counts the taps that got through.
 */
#include <algorithm>

#include "UiFixture.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/TapGestureRecognizer.h"

using namespace ui;

namespace {

class DriverTest : public uitest::UiTest {
 protected:
  // root view > container > button "startButton" (counts taps)
  void SetUp() override {
    root = showRoot();
    container = makeOutlet<View>("container");
    button = makeOutlet<Button>("startButton");
    button->setTitle("START");
    // The action holds the fixture by pointer and counts in taps, so a refused tap can be told
    // from one that was delivered.
    button->addTarget([this] { ++taps; }, ControlEvents::touchUpInside);
    container->addSubview(button);
    root->view()->addSubview(container);
  }

  std::shared_ptr<uitest::JournalController> root;
  std::shared_ptr<View> container;
  std::shared_ptr<Button> button;
  int taps = 0;
};

TEST_F(DriverTest, TapSendsTouchUpInsideFoundByOutletNameOrTitle) {
  EXPECT_TRUE(Driver::tap("startButton"));
  EXPECT_TRUE(Driver::tap("START"));
  EXPECT_EQ(taps, 2);
  auto missing = Driver::tap("nowhere");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.refusal, "no view or button named nowhere is on screen");
}

TEST_F(DriverTest, TapsAreRefusedThroughHiddenTransparentNonInteractiveOrDisabledViews) {
  // Pairs one change to the container or the button with the exact refusal it must cause. When an
  // ancestor is to blame, the text names both the target and that ancestor.
  struct Case {
    const char* name;
    std::function<void(View& container, Button& button)> change;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"hidden button", [](View&, Button& b) { b.setHidden(true); }, "startButton is hidden"},
      {"alpha 0 ancestor", [](View& c, Button&) { c.setAlpha(0); },
       "startButton is inside container, which is transparent (alpha below 0.01)"},
      {"alpha just under the limit", [](View&, Button& b) { b.setAlpha(0.009); },
       "startButton is transparent (alpha below 0.01)"},
      {"hidden ancestor", [](View& c, Button&) { c.setHidden(true); },
       "startButton is inside container, which is hidden"},
      {"non-interactive ancestor", [](View& c, Button&) { c.setUserInteractionEnabled(false); },
       "startButton is inside container, which is not taking user interaction"},
      {"disabled button", [](View&, Button& b) { b.setEnabled(false); }, "startButton is disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one pair of views, so everything a case may have changed is put back first;
    // otherwise an earlier obstacle could supply the refusal.
    container->setHidden(false);
    container->setAlpha(1);
    container->setUserInteractionEnabled(true);
    button->setHidden(false);
    button->setAlpha(1);
    button->setEnabled(true);
    c.change(*container, *button);
    // Passes the view itself rather than its name, so the search plays no part and the refusal
    // comes from the tap checks alone.
    auto result = Driver::tap(button);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.refusal, c.refusal);
  }
  EXPECT_EQ(taps, 0);
  button->setAlpha(0.01);  // the limit itself still takes touches
  container->setAlpha(1);
  // The last case left the button disabled, which would refuse this tap whatever the alpha.
  button->setEnabled(true);
  EXPECT_TRUE(Driver::tap(button));
}

TEST_F(DriverTest, ARecogniserWithoutActionTakesTheTapBeforeTheBackgroundsRecogniser) {
  // A popup: a full-window background that closes on tap, and a panel inside that must not.
  auto background = makeOutlet<View>("contentView");
  auto panel = makeOutlet<View>("popUpView");
  auto okLabel = makeOutlet<Label>("okLabel");
  int closes = 0;
  background->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&] { ++closes; }));
  // A recogniser with no action still takes the tap. Without it, a tap on the panel would go on up
  // to the background and close the popup.
  panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>());
  background->addSubview(panel);
  panel->addSubview(okLabel);
  window->addSubview(background);

  EXPECT_TRUE(Driver::tap("popUpView"));
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(Driver::tap("contentView"));
  EXPECT_EQ(closes, 1);
  // Labels take no touches of their own.
  EXPECT_EQ(Driver::tap("okLabel").refusal, "okLabel is not taking user interaction");
  // A tap on a plain view inside the panel reaches the panel's recogniser.
  auto spacer = makeOutlet<View>("spacer");
  panel->addSubview(spacer);
  // The spacer has no recogniser, so the search climbs to the panel's and stops there; closes
  // stays at 1.
  EXPECT_TRUE(Driver::tap("spacer"));
  EXPECT_EQ(closes, 1);
  // Nothing responds on a bare view.
  auto bare = makeOutlet<View>("bare");
  root->view()->addSubview(bare);
  EXPECT_EQ(Driver::tap("bare").refusal, "nothing at bare responds to a tap");
}

TEST_F(DriverTest, ATapOnALabelsTextLandsOnTheRowUnderIt) {
  // Two rows that differ only in the name they show, and a hidden row showing the first name.
  std::vector<std::string> tapped;
  auto row = [&](const std::string& name, bool hidden) {
    auto back = makeOutlet<View>("backView");
    auto label = makeOutlet<Label>("serverNameLabel");
    label->setText(name);
    back->addSubview(label);
    // The name is copied into the action because the parameter is gone once row returns, while
    // tapped lives in the test and is shared by reference.
    back->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&tapped, name] { tapped.push_back(name); }));
    back->setHidden(hidden);
    root->view()->addSubview(back);
  };
  row("Cloudflare DNS", false);
  row("Quad9", false);
  row("Cloudflare DNS", true);  // in front, but hidden
  // Two rows show this text. Landing on the hidden one would be refused, so success means the
  // visible row was chosen.
  EXPECT_TRUE(Driver::tap("Cloudflare DNS"));
  EXPECT_TRUE(Driver::tap("Quad9"));
  EXPECT_EQ(tapped, (std::vector<std::string>{"Cloudflare DNS", "Quad9"}));
  // An outlet name wins over a text.
  auto named = makeOutlet<Label>("Quad9");
  root->view()->addSubview(named);
  // The refusal is the proof: had the text won, the tap would have gone to the second row's
  // recogniser and succeeded.
  EXPECT_EQ(Driver::tap("Quad9").refusal, "Quad9 is not taking user interaction");
}

TEST_F(DriverTest, RowsSharingANameAreNumberedTopToBottomForShowAndTap) {
  // Three rows added bottom first, each with its own remove button; a hidden fourth.
  std::vector<int> removed;
  // Added out of order on purpose: the numbers must follow the position on screen, not the order
  // of insertion.
  for (int row : {3, 1, 2, 4}) {
    auto remove = makeOutlet<Button>("removeButton");
    // Row 1 lies at 140, row 2 at 180 and row 3 at 220, so #2 is the button that reports 2.
    remove->setFrame({{10, 100.0 + 40 * row}, {40, 30}});
    remove->addTarget([&removed, row] { removed.push_back(row); }, ControlEvents::touchUpInside);
    remove->setHidden(row == 4);
    root->view()->addSubview(remove);
  }
  EXPECT_TRUE(Driver::tap("removeButton#2"));
  EXPECT_TRUE(Driver::tap("removeButton#3"));
  EXPECT_TRUE(Driver::tap("removeButton#1"));
  EXPECT_EQ(removed, (std::vector<int>{2, 3, 1}));
  // The hidden fourth button gets no number, so this name does not exist, as opposed to being
  // found and refused as hidden.
  EXPECT_EQ(Driver::tap("removeButton#4").refusal,
            "no view or button named removeButton#4 is on screen");
  // Numbering starts at 1, so #0 matches nothing.
  EXPECT_TRUE(Driver::tapRefusal("removeButton#0"));
  const std::string screen = Driver::describe();
  for (const char* line :
       {"removeButton#1 Button", "removeButton#2 Button", "removeButton#3 Button"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  // A name shown once keeps its plain name.
  EXPECT_NE(screen.find("startButton Button"), std::string::npos) << screen;
  // The list uses the same numbered names that tap accepts.
  auto names = Driver::namesOnScreen();
  EXPECT_NE(std::find(names.begin(), names.end(), "removeButton#3"), names.end());
}

TEST_F(DriverTest, FindPrefersTheReachableViewAndDescribePrintsTheVisibleTree) {
  auto hiddenTwin = makeOutlet<Button>("startButton");
  hiddenTwin->setHidden(true);
  window->addSubview(hiddenTwin);  // in front, but hidden
  EXPECT_EQ(Driver::find("startButton"), button);
  // Unlike find, findAll also returns views that cannot be reached, here the hidden twin.
  EXPECT_EQ(Driver::findAll("startButton").size(), 2u);

  auto header = makeOutlet<Label>("headerLabel");
  header->setText("DNS Changer");
  // In hexadecimal 3, 154 and 227 are 03, 9A and E3, the #039AE3 expected in the description.
  header->setTextColor(Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0));
  auto icon = makeOutlet<ImageView>("newVelquorLogoImage", Image::named("dnsIconBlue"));
  root->view()->addSubview(header);
  root->view()->addSubview(icon);
  button->setTitleColor(Color::black());
  const std::string screen = Driver::describe();
  EXPECT_NE(screen.find("screen JournalController\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("headerLabel Label text=\"DNS Changer\" textColor=#039AE3"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("newVelquorLogoImage ImageView image=dnsIconBlue"), std::string::npos);
  EXPECT_NE(screen.find("startButton Button title=\"START\" titleColor=#000000"), std::string::npos)
      << screen;
  // Starts the second search one character past the first hit, so any find here would be another
  // mention of the name.
  EXPECT_EQ(screen.find("startButton", screen.find("startButton") + 1), std::string::npos)
      << "the hidden twin is not shown";
}

}  // namespace

namespace {

TEST_F(DriverTest, AWindowSizedViewInFrontTakesTheTapsMeantForWhatIsBehind) {
  auto overlay = makeOutlet<View>("overlay");
  // The overlay has no recogniser or action; covering the window is enough to block what lies
  // behind it.
  overlay->setFrame(window->bounds());
  window->addSubview(overlay);
  EXPECT_EQ(Driver::tap("startButton").refusal, "startButton is covered by overlay");

  overlay->setAlpha(0);  // a faded-out popup background lets taps through
  EXPECT_TRUE(Driver::tap("startButton"));
  overlay->setAlpha(1);
  // Spans the full width but only 112 points of height from 700 down, so it does not count as
  // covering the button.
  overlay->setFrame({0, 700, window->bounds().width(), 112});  // a bar, not a cover
  EXPECT_TRUE(Driver::tap("startButton"));
  // The two taps that got through are counted, and the covered one left no trace.
  EXPECT_EQ(taps, 2);
}

}  // namespace
