/*
 * Drives screens into and out of a window and checks the order of their appearance calls, the
 * links between presenter and presented, and what is on screen. The controllers write their calls
 * to a shared journal, which tests clear before the step they want to measure. Part of a
 * transition happens inside the call itself and the rest only when device.advance() moves the
 * clock, so checks before and after an advance pin down which part is which. Driver plays the
 * user, finding buttons, tapping and swiping, and names a reason when a swipe is refused.
 */
#include "UiFixture.h"
#include "foundation/RunLoop.h"
#include "uikit/ActivityViewController.h"
#include "uikit/Driver.h"
#include "uikit/MailComposeViewController.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"

using namespace ui;
using uitest::Journal;

namespace {

class PresentationTest : public uitest::UiTest {};

// Loading and viewWillAppear run inside makeKeyAndVisible(), while layout and viewDidAppear wait
// for the run loop. Setting the root on a hidden window does not even load its view.
TEST_F(PresentationTest, TheRootAppearsWithLoadWillAppearLayoutThenDidAppearOnTheNextTurn) {
  auto root = controller("root");
  window->setRootViewController(root);
  EXPECT_TRUE(journal->empty()) << "a hidden window shows nothing yet";
  window->makeKeyAndVisible();
  EXPECT_EQ(*journal, (Journal{"root.viewDidLoad", "root.viewWillAppear"}));
  // Advancing by zero lets no time pass but runs the work queued for the next turn.
  device.advance(0);
  EXPECT_EQ(*journal, (Journal{"root.viewDidLoad", "root.viewWillAppear",
                               "root.viewDidLayoutSubviews", "root.viewDidAppear"}));
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(root->view()->window(), window);

  // Replacing the root: the old one leaves, the new one appears.
  journal->clear();
  auto next = controller("next");
  window->setRootViewController(next);
  device.advance(0);
  // The old root gets both of its disappearance calls before the new one loads its view, so the
  // two screens do not overlap in the journal.
  EXPECT_EQ(*journal,
            (Journal{"root.viewWillDisappear", "root.viewDidDisappear", "next.viewDidLoad",
                     "next.viewWillAppear", "next.viewDidLayoutSubviews", "next.viewDidAppear"}));
  EXPECT_EQ(root->view()->window(), nullptr);
}

// Follows one animated presentation and one immediate dismissal. The "will" calls come at once in
// both, the "did" calls after the transition, and the completion last.
TEST_F(PresentationTest, FullScreenPresentAndDismissCallEveryoneInOrderAfterTheTransition) {
  auto root = showRoot();
  auto menu = controller("menu");
  menu->modalPresentationStyle = ModalPresentationStyle::fullScreen;
  // The completion writes to the same journal as the screens, so its place relative to their calls
  // is checked too.
  root->present(menu, true, [&] { journal->push_back("presented"); });
  EXPECT_EQ(*journal,
            (Journal{"menu.viewDidLoad", "root.viewWillDisappear", "menu.viewWillAppear"}));
  // The links are set as soon as present() returns, long before the transition ends.
  EXPECT_EQ(root->presentedViewController(), menu);
  EXPECT_EQ(menu->presentingViewController(), root);
  EXPECT_TRUE(menu->isBeingPresented());
  // The transition takes 0.3 seconds: at 0.29 the "did" calls must still be absent, and the
  // further 0.01 brings them.
  device.advance(0.29);
  EXPECT_EQ(journal->size(), 3u + 1u) << "only the layout pass before the transition ends";
  device.advance(0.01);
  // Only the last three entries are compared, because a layout pass is recorded ahead of them.
  EXPECT_EQ(Journal(journal->end() - 3, journal->end()),
            (Journal{"menu.viewDidAppear", "root.viewDidDisappear", "presented"}));
  EXPECT_EQ(root->view()->window(), nullptr) << "a full-screen screen takes the presenter's place";

  journal->clear();
  menu->dismiss(false, [&] {
    journal->push_back("dismissed");
    EXPECT_EQ(root->presentedViewController(), nullptr) << "links are gone before the completion";
  });
  EXPECT_EQ(*journal, (Journal{"menu.viewWillDisappear", "root.viewWillAppear"}));
  // The presenter's view is back in the window before the "did" calls, so it is there by the time
  // the dismissed screen is gone.
  EXPECT_EQ(root->view()->window(), window);
  device.advance(0);
  EXPECT_EQ(Journal(journal->end() - 3, journal->end()),
            (Journal{"menu.viewDidDisappear", "root.viewDidAppear", "dismissed"}));
  EXPECT_EQ(menu->view()->window(), nullptr);
}

// A screen may hold its presenter strongly (a delegate). When the app ends and its window goes,
// that pair must go too, or the whole screen tree outlives the process's state.
TEST_F(PresentationTest, AWindowThatGoesTakesWhatItsRootPresents) {
  struct HoldsItsPresenter : ViewController {
    std::shared_ptr<ViewController> presenter;
  };
  // The presented sheet holds the root and the root holds the sheet, a cycle that reference
  // counting alone cannot free.
  auto root = showRoot();
  auto sheet = std::make_shared<HoldsItsPresenter>();
  sheet->presenter = root;
  root->present(sheet, false, nullptr);
  device.advance(0);
  ASSERT_EQ(root->presentedViewController(), sheet);
  const std::weak_ptr<ViewController> weakRoot = root, weakSheet = sheet;
  // Dropping the test's own references leaves the window and the cycle as the remaining owners, so
  // the weak pointers expire only if the window's end breaks the link between the two screens.
  root.reset();
  sheet.reset();
  window.reset();
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_TRUE(weakSheet.expired());
}

// Unlike full screen, these styles keep the presenter's view in the window, so the journal holds
// the popup's calls and none from the root. The automatic style belongs to this group.
TEST_F(PresentationTest, OverlayStylesLeaveThePresenterInPlaceWithoutAppearanceCalls) {
  auto root = showRoot();
  for (auto style : {ModalPresentationStyle::custom, ModalPresentationStyle::overFullScreen,
                     ModalPresentationStyle::automatic}) {
    // Clearing on each round lets the same six-entry expectation serve all three styles.
    journal->clear();
    auto popup = controller("popup");
    popup->modalPresentationStyle = style;
    root->present(popup, true);
    device.advance(0.3);
    popup->dismiss(true);
    device.advance(0.3);
    EXPECT_EQ(*journal, (Journal{"popup.viewDidLoad", "popup.viewWillAppear",
                                 "popup.viewDidLayoutSubviews", "popup.viewDidAppear",
                                 "popup.viewWillDisappear", "popup.viewDidDisappear"}));
    EXPECT_EQ(root->view()->window(), window);
  }
}

// Covers the two refusals, a presenter that already presents and one that is in no window, and
// then dismissal of a chain. A refused present() logs a line and drops its completion, so code
// that waits for that completion would wait forever.
TEST_F(PresentationTest, APresenterThatIsBusyOrOffScreenRefusesAndNeverCompletes) {
  vtest::CapturedConsole console;
  auto root = showRoot();
  auto first = controller("first");
  auto second = controller("second");
  int completions = 0;
  root->present(first, false);
  // No turn has passed since the first present(), which shows that the presenter counts as busy
  // from the call on and not from the end of the transition.
  root->present(second, false, [&] { ++completions; });
  device.advance(1);
  EXPECT_EQ(root->presentedViewController(), first);
  EXPECT_EQ(second->presentingViewController(), nullptr);
  // The refusal comes before the view is touched, so the rejected screen stays unloaded and can be
  // presented later, as happens below.
  EXPECT_FALSE(second->isViewLoaded());

  auto offScreen = controller("offScreen");
  offScreen->present(second, false, [&] { ++completions; });
  device.advance(1);
  EXPECT_EQ(completions, 0);
  // One line for the busy presenter and one for the screen outside the window.
  EXPECT_EQ(console.systemLog().size(), 2u);

  // The top screen presents; dismissing from the root takes the whole chain down.
  first->present(second, false);
  device.advance(0);
  // The chain is root, first, second. Dismissing from the root removes both screens but runs a
  // single completion.
  root->dismiss(false, [&] { ++completions; });
  device.advance(0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(second->view()->window(), nullptr);
  // With nothing left to dismiss the completion still comes, on the next turn.
  root->dismiss(false, [&] { ++completions; });
  // Still 1: the completion is queued and not called from inside dismiss(), even when there is
  // nothing to do.
  EXPECT_EQ(completions, 1);
  device.advance(0);
  EXPECT_EQ(completions, 2);
}

// Nests a navigation controller in a tab in another navigation controller, then checks that each
// level names its visible child and that the innermost screen finds its nearest containers.
TEST_F(PresentationTest, ContainersExposeTheScreensThatPresentOnTopDescendsInto) {
  auto inner = controller("inner");
  auto innerNav = std::make_shared<NavigationController>(inner);
  auto tabs = std::make_shared<TabBarController>();
  auto other = controller("other");
  tabs->setViewControllers({other, innerNav});
  // Selecting the second tab before the window shows anything keeps the first tab's view from
  // being loaded, which is checked below.
  tabs->setSelectedIndex(1);
  auto nav = std::make_shared<NavigationController>(tabs);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  device.advance(0);
  EXPECT_EQ(nav->visibleViewController(), tabs);
  EXPECT_EQ(tabs->selectedViewController(), innerNav);
  EXPECT_EQ(innerNav->visibleViewController(), inner);
  EXPECT_EQ(inner->navigationController(), innerNav);
  EXPECT_EQ(inner->tabBarController(), tabs);
  EXPECT_TRUE(inner->isAppeared());
  EXPECT_FALSE(other->isViewLoaded());

  // A child presents through its outermost container.
  auto sheet = controller("sheet");
  inner->present(sheet, false);
  // The call was made on the inner screen, yet the outer navigation controller holds the link.
  // Code that looks for the sheet on the inner screen will not find it there.
  EXPECT_EQ(nav->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), nav);

  auto detail = controller("detail");
  innerNav->pushViewController(detail, false);
  EXPECT_EQ(innerNav->topViewController(), detail);
  EXPECT_EQ(innerNav->popViewController(false), detail);
}

// Pushes a detail screen over the same list in four setups. The back button takes its title from
// the screen below, falls back to "Back", and is absent when the pushed screen has its own left
// item or hides it.
TEST_F(PresentationTest, APushedScreenGetsTheBackButtonUnlessItHasALeftItemOrHidesIt) {
  auto root = showRoot();
  auto list = controller("list");
  list->navigationItem().title = "Licenses";
  auto navigation = std::make_shared<NavigationController>(list);
  root->present(navigation, false);
  device.advance(0);
  EXPECT_FALSE(Driver::find("navigationBackButton"))
      << "the first screen has nothing to go back to";

  struct Case {
    const char* what;
    std::optional<std::string> belowTitle;
    bool ownLeftItem;
    bool hidesBackButton;
    std::optional<std::string> back;  // the back button's title; absent: none
  };
  const Case cases[] = {
      {"titled below", "Licenses", false, false, "Licenses"},
      {"untitled below", std::nullopt, false, false, "Back"},
      {"its own left item", "Licenses", true, false, std::nullopt},
      {"hidden", "Licenses", false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the push, since the title shown on the back button belongs to this lower screen.
    list->navigationItem().title = c.belowTitle;
    auto detail = controller("detail");
    if (c.ownLeftItem)
      detail->navigationItem().leftBarButtonItem =
          BarButtonItem::system(BarButtonSystemItem::close, [] {});
    detail->navigationItem().hidesBackButton = c.hidesBackButton;
    navigation->pushViewController(detail, true);
    device.advance(0.5);
    auto back = Driver::find<Button>("navigationBackButton");
    ASSERT_EQ(back != nullptr, c.back.has_value());
    // Without a button to tap, the pushed screen is popped by hand so that the next case again
    // starts with the list on top.
    if (!back) {
      navigation->popViewController(false);
      continue;
    }
    EXPECT_EQ(back->title(), c.back);
    // The tap must do the popping itself: afterwards the list is on top and the detail screen is
    // no longer appeared.
    ASSERT_TRUE(Driver::tap(back));
    device.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_FALSE(detail->isAppeared());
  }
}

// A swipe is refused for four reasons in turn: nothing presented, a transition still running, a
// modal screen, and a style that is not a sheet. The last two messages carry the screen's title,
// hence "Panel".
TEST_F(PresentationTest, ASwipeDownClosesASheetButNoFullScreenOrModalScreen) {
  auto root = showRoot();
  EXPECT_EQ(Driver::swipeDown().refusal, "no presented screen is on screen");
  struct Case {
    ModalPresentationStyle style;
    bool modal;
    std::optional<std::string> refusal;  // absent: it goes
  };
  const Case cases[] = {
      {ModalPresentationStyle::automatic, false, std::nullopt},
      {ModalPresentationStyle::pageSheet, false, std::nullopt},
      {ModalPresentationStyle::formSheet, false, std::nullopt},
      {ModalPresentationStyle::popover, false, std::nullopt},
      {ModalPresentationStyle::automatic, true, "Panel cannot be swiped away"},
      {ModalPresentationStyle::fullScreen, false, "Panel is not shown as a sheet"},
      {ModalPresentationStyle::overFullScreen, false, "Panel is not shown as a sheet"},
      {ModalPresentationStyle::custom, false, "Panel is not shown as a sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.style));
    auto sheet = controller("sheet");
    sheet->setTitle("Panel");
    sheet->modalPresentationStyle = c.style;
    sheet->isModalInPresentation = c.modal;
    root->present(sheet, true);
    // Tried right after an animated present(), before any time has passed.
    EXPECT_EQ(Driver::swipeDown().refusal, "a screen transition is in progress");
    device.advance(0.3);
    // Removes the entries from the presentation, leaving just the calls that the swipe causes.
    journal->clear();
    auto swiped = Driver::swipeDown();
    EXPECT_EQ(swiped.ok, !c.refusal);
    if (c.refusal) {
      EXPECT_EQ(swiped.refusal, *c.refusal);
      // A refused screen is still presented, and a busy root would refuse the next case's
      // present(), so it is dismissed in code.
      root->dismiss(false);
    } else {
      device.advance(0.3);
      EXPECT_EQ(*journal, (Journal{"sheet.viewWillDisappear", "sheet.viewDidDisappear"}));
    }
    device.advance(0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }

  // The share sheet swiped away reports nothing shared; the mail composer stays until answered.
  std::optional<bool> completed;
  auto share = std::make_shared<ActivityViewController>(std::vector{ActivityItem::text("hi")});
  share->completionWithItemsHandler = [&](std::optional<std::string>, bool done) {
    completed = done;
  };
  root->present(share, false);
  device.advance(0);
  EXPECT_TRUE(Driver::swipeDown());
  device.advance(0.3);
  // The optional tells "handler called with false" from "handler not called", which would leave it
  // empty.
  EXPECT_EQ(completed, false);
  root->present(std::make_shared<MailComposeViewController>(), false);
  device.advance(0);
  EXPECT_FALSE(Driver::swipeDown());
  EXPECT_TRUE(root->presentedViewController());
}

}  // namespace
