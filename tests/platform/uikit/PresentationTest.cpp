#include "UiFixture.h"
#include "foundation/RunLoop.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"

using namespace ui;
using uitest::Journal;

namespace {

class PresentationTest : public uitest::UiTest {};

TEST_F(PresentationTest, TheRootAppearsWithLoadWillAppearLayoutThenDidAppearOnTheNextTurn) {
  auto root = controller("root");
  window->setRootViewController(root);
  EXPECT_TRUE(journal->empty()) << "a hidden window shows nothing yet";
  window->makeKeyAndVisible();
  EXPECT_EQ(*journal, (Journal{"root.viewDidLoad", "root.viewWillAppear"}));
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
  EXPECT_EQ(*journal,
            (Journal{"root.viewWillDisappear", "root.viewDidDisappear", "next.viewDidLoad",
                     "next.viewWillAppear", "next.viewDidLayoutSubviews", "next.viewDidAppear"}));
  EXPECT_EQ(root->view()->window(), nullptr);
}

TEST_F(PresentationTest, FullScreenPresentAndDismissCallEveryoneInOrderAfterTheTransition) {
  auto root = showRoot();
  auto menu = controller("menu");
  menu->modalPresentationStyle = ModalPresentationStyle::fullScreen;
  root->present(menu, true, [&] { journal->push_back("presented"); });
  EXPECT_EQ(*journal,
            (Journal{"menu.viewDidLoad", "root.viewWillDisappear", "menu.viewWillAppear"}));
  EXPECT_EQ(root->presentedViewController(), menu);
  EXPECT_EQ(menu->presentingViewController(), root);
  EXPECT_TRUE(menu->isBeingPresented());
  device.advance(0.29);
  EXPECT_EQ(journal->size(), 3u + 1u) << "only the layout pass before the transition ends";
  device.advance(0.01);
  EXPECT_EQ(Journal(journal->end() - 3, journal->end()),
            (Journal{"menu.viewDidAppear", "root.viewDidDisappear", "presented"}));
  EXPECT_EQ(root->view()->window(), nullptr) << "a full-screen screen takes the presenter's place";

  journal->clear();
  menu->dismiss(false, [&] {
    journal->push_back("dismissed");
    EXPECT_EQ(root->presentedViewController(), nullptr) << "links are gone before the completion";
  });
  EXPECT_EQ(*journal, (Journal{"menu.viewWillDisappear", "root.viewWillAppear"}));
  EXPECT_EQ(root->view()->window(), window);
  device.advance(0);
  EXPECT_EQ(Journal(journal->end() - 3, journal->end()),
            (Journal{"menu.viewDidDisappear", "root.viewDidAppear", "dismissed"}));
  EXPECT_EQ(menu->view()->window(), nullptr);
}

TEST_F(PresentationTest, OverlayStylesLeaveThePresenterInPlaceWithoutAppearanceCalls) {
  auto root = showRoot();
  for (auto style : {ModalPresentationStyle::custom, ModalPresentationStyle::overFullScreen,
                     ModalPresentationStyle::automatic}) {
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

TEST_F(PresentationTest, APresenterThatIsBusyOrOffScreenRefusesAndNeverCompletes) {
  vtest::CapturedConsole console;
  auto root = showRoot();
  auto first = controller("first");
  auto second = controller("second");
  int completions = 0;
  root->present(first, false);
  root->present(second, false, [&] { ++completions; });
  device.advance(1);
  EXPECT_EQ(root->presentedViewController(), first);
  EXPECT_EQ(second->presentingViewController(), nullptr);
  EXPECT_FALSE(second->isViewLoaded());

  auto offScreen = controller("offScreen");
  offScreen->present(second, false, [&] { ++completions; });
  device.advance(1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(console.systemLog().size(), 2u);

  // The top screen presents; dismissing from the root takes the whole chain down.
  first->present(second, false);
  device.advance(0);
  root->dismiss(false, [&] { ++completions; });
  device.advance(0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(second->view()->window(), nullptr);
  // With nothing left to dismiss the completion still comes, on the next turn.
  root->dismiss(false, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
  device.advance(0);
  EXPECT_EQ(completions, 2);
}

TEST_F(PresentationTest, ContainersExposeTheScreensThatPresentOnTopDescendsInto) {
  auto inner = controller("inner");
  auto innerNav = std::make_shared<NavigationController>(inner);
  auto tabs = std::make_shared<TabBarController>();
  auto other = controller("other");
  tabs->setViewControllers({other, innerNav});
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
  EXPECT_EQ(nav->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), nav);

  auto detail = controller("detail");
  innerNav->pushViewController(detail, false);
  EXPECT_EQ(innerNav->topViewController(), detail);
  EXPECT_EQ(innerNav->popViewController(false), detail);
}

}  // namespace
