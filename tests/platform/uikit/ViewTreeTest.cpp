/*
 * Checks how views, constraints and layers behave as the tree around them changes. Probe views
 * count the hooks they receive, and device.advance runs the turns in which layout and drawing
 * happen, so a test changes something, advances and then compares counts. The remaining tests read
 * state back directly: sibling order, which view holds a constraint, what the layer kept, and the
 * style and insets taken from the window.
 */
#include "UiFixture.h"
#include "uikit/GradientLayer.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/View.h"

using namespace ui;

namespace {

// Counts the hooks screens rely on.
class ProbeView : public View {
 public:
  using View::View;
  int windowMoves = 0;
  int layouts = 0;
  int draws = 0;
  // Tells the two kinds of move apart, since windowMoves counts both: true after entering a
  // window, false after leaving one.
  bool hadWindowAtMove = false;
  void didMoveToWindow() override {
    ++windowMoves;
    hadWindowAtMove = window() != nullptr;
  }
  void layoutSubviews() override { ++layouts; }
  void draw(Rect) override { ++draws; }
};

class ViewTreeTest : public uitest::UiTest {};

TEST_F(ViewTreeTest, AddingAnExistingSubviewMovesItToTheFrontWithoutLeavingTheWindow) {
  auto root = showRoot();
  auto a = std::make_shared<ProbeView>(), b = std::make_shared<ProbeView>(),
       c = std::make_shared<ProbeView>();
  for (auto& v : {a, b, c}) window->addSubview(v);
  ASSERT_EQ(a->windowMoves, 1);
  EXPECT_TRUE(a->hadWindowAtMove);

  // The view is taken from index 1 and put at the end: root, a, b, c becomes root, b, c, a, still
  // four entries.
  window->addSubview(a);
  const auto& subviews = window->subviews();
  ASSERT_EQ(subviews.size(), 4u);  // the root's view, then b, c, a
  EXPECT_EQ(subviews[0], root->view());
  EXPECT_EQ(subviews[1], b);
  EXPECT_EQ(subviews[2], c);
  EXPECT_EQ(subviews[3], a);
  EXPECT_EQ(a->windowMoves, 1) << "re-adding must not move the view out of the window and back";

  // Moving to another parent inside the same window changes no window either.
  b->addSubview(a);
  EXPECT_EQ(a->superview(), b);
  EXPECT_EQ(window->subviews().size(), 3u);
  EXPECT_EQ(a->windowMoves, 1);

  a->removeFromSuperview();
  EXPECT_EQ(a->windowMoves, 2);
  EXPECT_FALSE(a->hadWindowAtMove);
  EXPECT_EQ(a->window(), nullptr);
}

TEST_F(ViewTreeTest, InsertAboveAndBelowSiblingsAndTheOrderHooks) {
  auto parent = std::make_shared<View>();
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  parent->addSubview(a);
  parent->addSubview(b);
  // Index 0 is the back. With a, b in place, inserting c below a gives c, a, b.
  parent->insertSubviewBelow(c, a);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
  // c is already a child, so it moves instead of appearing twice: c, a, b becomes a, b, c.
  parent->insertSubviewAbove(c, b);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
  parent->sendSubviewToBack(c);
  EXPECT_EQ(parent->subviews().front(), c);
  // A view cannot become its own ancestor's subview.
  a->addSubview(parent);
  // The refused call leaves both sides untouched: parent gains no superview and a gains no child.
  EXPECT_EQ(parent->superview(), nullptr);
  EXPECT_TRUE(a->subviews().empty());
}

TEST_F(ViewTreeTest, LayoutAndDrawingRunOnTheNextTurnForViewsInTheWindowOnly) {
  auto root = showRoot();
  auto inWindow = std::make_shared<ProbeView>(Rect(0, 0, 10, 10));
  auto outside = std::make_shared<ProbeView>(Rect(0, 0, 10, 10));
  root->view()->addSubview(inWindow);
  EXPECT_EQ(inWindow->layouts, 0) << "layout never runs inside the call";
  // showRoot has already run its own turn and cleared the journal, so the one layout entry checked
  // below comes from adding inWindow.
  device.advance(0);
  EXPECT_EQ(inWindow->layouts, 1);
  EXPECT_EQ(inWindow->draws, 1);
  EXPECT_EQ(*journal, (uitest::Journal{"root.viewDidLayoutSubviews"}));

  // Two marks before the turn give one more draw, 1 to 2. A display mark asks for no layout, so
  // that count stays at 1.
  inWindow->setNeedsDisplay();
  inWindow->setNeedsDisplay();
  device.advance(0);
  EXPECT_EQ(inWindow->draws, 2) << "marks are coalesced into one pass";
  EXPECT_EQ(inWindow->layouts, 1);

  inWindow->setFrame({0, 0, 20, 20});  // a new size lays out again
  device.advance(0);
  EXPECT_EQ(inWindow->layouts, 2);

  outside->setNeedsDisplay();
  device.advance(1);
  EXPECT_EQ(outside->draws, 0);
  // A direct call lays the view out at once, even without a window. The turns above had left it
  // alone.
  outside->layoutIfNeeded();
  EXPECT_EQ(outside->layouts, 1);
}

TEST_F(ViewTreeTest, ConstraintsAreHeldByTheNearestCommonAncestorAndLeaveWithTheirViews) {
  showRoot();
  auto container = std::make_shared<View>(), bar = std::make_shared<View>(),
       label = std::make_shared<View>();
  window->addSubview(container);
  container->addSubview(bar);
  container->addSubview(label);
  auto width = bar->widthAnchor().constraintEqualToConstant(76);
  auto top = label->topAnchor().constraintEqualTo(bar->topAnchor(), 21);
  auto bottom =
      bar->bottomAnchor().constraintEqualTo(window->safeAreaLayoutGuide().bottomAnchor(), 5);
  // The holder is the closest view that contains both ends. The width names bar alone, so bar
  // holds it; label and bar are siblings, so container holds top; bottom reaches the window's
  // guide, so the window holds it.
  LayoutConstraint::activate({width, top, bottom});
  EXPECT_TRUE(width->isActive() && top->isActive() && bottom->isActive());
  EXPECT_EQ(width->holder(), bar.get());
  EXPECT_EQ(top->holder(), container.get());
  EXPECT_EQ(bottom->holder(), window.get());
  EXPECT_EQ(bottom->secondItem(), &window->safeAreaLayoutGuide());
  EXPECT_EQ(bottom->firstAttribute(), LayoutAttribute::bottom);
  EXPECT_DOUBLE_EQ(top->constant(), 21);

  // container holds just the top rule, so front() is that same object and shows the new constant
  // while active.
  top->setConstant(75);
  EXPECT_DOUBLE_EQ(container->constraints().front()->constant(), 75);

  // Taking the bar out of the tree drops the rules tying it to the views it leaves.
  bar->removeFromSuperview();
  EXPECT_FALSE(top->isActive());
  EXPECT_FALSE(bottom->isActive());
  EXPECT_TRUE(width->isActive()) << "a rule on the bar alone stays with it";

  // Unrelated views have no common ancestor: the rule stays inactive rather than failing hard.
  vtest::CapturedConsole console;
  auto loose = std::make_shared<View>();
  auto orphan = loose->leadingAnchor().constraintEqualTo(label->leadingAnchor());
  // label is still in container while loose has no parent, so the two share no ancestor. The
  // console is captured beforehand so that the single line logged here can be counted.
  orphan->setActive(true);
  EXPECT_FALSE(orphan->isActive());
  EXPECT_EQ(console.systemLog().size(), 1u);
}

TEST_F(ViewTreeTest, LayerSublayersMaskAndLookAreKeptAsSet) {
  auto view = std::make_shared<View>(Rect(0, 0, 320, 40));
  auto first = std::make_shared<GradientLayer>();
  auto second = std::make_shared<Layer>();
  view->layer()->addSublayer(first);
  view->layer()->addSublayer(second);
  view->layer()->addSublayer(first);  // already there: moves to the top
  EXPECT_EQ(view->layer()->sublayers().back(), first);
  EXPECT_EQ(view->layer()->sublayers().size(), 2u);
  // Nothing above sets this point, so it is the gradient's default.
  EXPECT_EQ(first->startPoint, (Point{0.5, 0}));
  view->setClipsToBounds(true);
  EXPECT_TRUE(view->layer()->masksToBounds);
  // The view's setters write through to its layer: clipping appears as masksToBounds and alpha as
  // opacity.
  view->setAlpha(0.5);
  EXPECT_DOUBLE_EQ(view->layer()->opacity, 0.5);
  // second is a sublayer when it becomes the mask. Taking it off its superlayer does not clear the
  // mask, and first is left as the one sublayer.
  view->layer()->setMask(second);
  second->removeFromSuperlayer();
  EXPECT_EQ(view->layer()->mask(), second);
  EXPECT_EQ(view->layer()->sublayers().size(), 1u);
}

TEST_F(ViewTreeTest, StyleOverrideAndSafeAreaFollowTheWindow) {
  showRoot();
  window->setOverrideUserInterfaceStyle(UserInterfaceStyle::light);
  auto child = std::make_shared<View>(Rect(0, 0, 375, 100));
  window->addSubview(child);
  // The child sets no style of its own and reports the window's.
  EXPECT_EQ(child->userInterfaceStyle(), UserInterfaceStyle::light);
  EXPECT_EQ(window->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));  // 375 x 812
  // A view's insets cover just the part of the unsafe area it overlaps. The child spans 0 to 100,
  // so it takes the full 44 at the top, but it ends far above 778 (812 - 34), so its bottom inset
  // is 0.
  EXPECT_EQ(child->safeAreaInsets(), (EdgeInsets{44, 0, 0, 0}));
}

}  // namespace
