/*
 * Drives a drop-down list inside a window: the fixture hangs an anchor in a moved container, gives
 * the list three items and records what its selection and cancel actions report. Tests open the
 * list with show(), act as the user through ui::Driver, then compare visibility, selection,
 * placement and the recorded picks and cancels. Rows are looked up by their text. The list sits in
 * a unique_ptr so that a test can destroy it part way, even from inside one of its own actions.
 */
#include <string>
#include <vector>

#include "SdkFixture.h"
#include "sdk/DropDown.h"
#include "sdk/DropDownCell.h"
#include "uikit/Driver.h"

using sdk::DropDown;

namespace {

const std::vector<std::string> resolvers = {"Custom DNS (Enter manually)", "Cloudflare DNS",
                                            "Google DNS"};

class DropDownTest : public sdktest::WindowTest {
 protected:
  // The anchor is a thin line at y 300 of the window, inside a moved container.
  void SetUp() override {
    // The origins add up: 100 + 200 puts the anchor at window y 300, and 0 + 20 leaves x at 20. A
    // list placed by the anchor's own frame, without converting it to window coordinates, would
    // come out 100 points too high.
    auto container = std::make_shared<ui::View>(ui::Rect{0, 100, 375, 400});
    anchor = std::make_shared<ui::View>(ui::Rect{20, 200, 300, 1});
    container->addSubview(anchor);
    root->view()->addSubview(container);
    list = std::make_unique<DropDown>();
    list->anchorView = anchor;
    list->setDataSource(resolvers);
    list->direction = DropDown::Direction::bottom;
    // Shifts the list down by the anchor's height of 1, so it opens at 300 + 1 = 301, just under
    // the line instead of over it.
    list->bottomOffset = {0, anchor->bounds().height()};
    list->selectionAction = [this](DropDown::Index index, const std::string& item) {
      picks.emplace_back(index, item);
    };
    list->cancelAction = [this] { ++cancels; };
  }

  std::shared_ptr<ui::View> anchor;
  std::unique_ptr<DropDown> list;
  std::vector<std::pair<DropDown::Index, std::string>> picks;
  int cancels = 0;
};

TEST_F(DropDownTest, AnOpenListOffersEveryItemAndAPickHidesItSelectsAndReports) {
  auto shown = list->show();
  EXPECT_TRUE(shown.canBeDisplayed);
  EXPECT_FALSE(shown.offscreenHeight);
  ASSERT_TRUE(list->isVisible());
  for (const auto& item : resolvers) {
    auto row = ui::Driver::find(item);
    ASSERT_TRUE(row) << item;
    EXPECT_FALSE(ui::Driver::unreachableReason(*row)) << item;
    EXPECT_NE(ui::Driver::describe().find(item), std::string::npos) << item;
  }

  ASSERT_TRUE(ui::Driver::tap("Cloudflare DNS"));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::make_pair(DropDown::Index{1}, std::string("Cloudflare DNS")));
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->indexForSelectedRow(), 1u);
  EXPECT_EQ(list->selectedItem(), "Cloudflare DNS");

  // Hidden: nothing of the list is left to find or tap.
  EXPECT_FALSE(ui::Driver::find("Cloudflare DNS"));
  EXPECT_FALSE(ui::Driver::find(DropDown::dismissAreaIdentifier));
  EXPECT_FALSE(ui::Driver::tap("Google DNS"));
  EXPECT_EQ(ui::Driver::describe().find("Google DNS"), std::string::npos);
  EXPECT_EQ(picks.size(), 1u);

  // Reopened, the selected row carries the selection colours.
  list->selectedTextColor = ui::Color::red();
  list->show();
  // The count is asserted first because the next lines index into the vector.
  ASSERT_EQ(list->visibleCells().size(), 3u);
  EXPECT_TRUE(list->visibleCells()[1]->isSelected());
  EXPECT_EQ(list->visibleCells()[1]->optionLabel->textColor(), ui::Color::red());
  EXPECT_FALSE(list->visibleCells()[2]->isSelected());
  EXPECT_EQ(list->visibleCells()[2]->optionLabel->textColor(), list->textColor);
}

TEST_F(DropDownTest, ATapOutsideTheRowsCancelsAndKeepsTheSelection) {
  // Selecting before opening gives the cancel a selection that it could lose.
  list->selectRow(2);
  list->show();
  ASSERT_TRUE(ui::Driver::tap(DropDown::dismissAreaIdentifier));
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->selectedItem(), "Google DNS");
  list->hide();  // hiding a hidden list runs nothing
  EXPECT_EQ(cancels, 1);
}

TEST_F(DropDownTest, PlacementFollowsDirectionAndTheRoomAboveTheWindowBottom) {
  // Three rows of 44 points; the anchor's line is at y 300 of an 812-point window.
  struct Case {
    const char* name;
    DropDown::Direction direction;
    double offsetFromWindowBottom;
    bool shown;
    ui::Rect frame;
    std::optional<double> offscreen;
  };
  // The lowest usable y is 812 minus offsetFromWindowBottom; a list below starts at 301 and wants
  // 3 * 44 = 132. With 161 the limit is 651, and the list ends at 433. With 420 it is 392, which
  // leaves 392 - 301 = 91 and cuts 132 - 91 = 41. With 480 it is 332, and 31 points are less than
  // a row, so nothing opens and the full 132 count as offscreen. Above the anchor the list starts
  // at 300 - 132 = 168.
  const std::vector<Case> cases = {
      {"below, room to spare", DropDown::Direction::bottom, 161, true, {20, 301, 300, 132}, {}},
      {"below, cut to the room left",
       DropDown::Direction::bottom,
       420,
       true,
       {20, 301, 300, 91},
       41.0},
      {"below, not a row of room", DropDown::Direction::bottom, 480, false, {}, 132.0},
      {"any, flips above when below is short",
       DropDown::Direction::any,
       480,
       true,
       {20, 168, 300, 132},
       {}},
      {"above", DropDown::Direction::top, 0, true, {20, 168, 300, 132}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a closed list, so the frame comes from a new show() with that case's
    // settings.
    list->hide();
    list->direction = c.direction;
    list->offsetFromWindowBottom = c.offsetFromWindowBottom;
    auto result = list->show();
    EXPECT_EQ(result.canBeDisplayed, c.shown);
    EXPECT_EQ(result.offscreenHeight, c.offscreen);
    EXPECT_EQ(list->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(list->listView()->frame(), c.frame);
    }
  }
}

TEST_F(DropDownTest, SelectionInCodeRunsNoActionAndFollowsDataSourceChanges) {
  list->selectRow(1);
  EXPECT_EQ(list->selectedItem(), "Cloudflare DNS");
  EXPECT_TRUE(picks.empty());

  // An index past the end does not leave the earlier choice of row 1 standing; it clears the
  // selection.
  list->selectRow(7);  // past the items
  EXPECT_FALSE(list->indexForSelectedRow());
  EXPECT_FALSE(list->selectedItem());

  list->selectRow(1);
  list->setDataSource({"Custom DNS (Enter manually)", "Cloudflare DNS", "Quad9"});
  EXPECT_EQ(list->selectedItem(), "Cloudflare DNS");  // same item, same row
  // Row 1 would now read Quad9 instead of Cloudflare DNS, so the selection is given up rather than
  // passed to a different resolver.
  list->setDataSource({"Custom DNS (Enter manually)", "Quad9"});
  EXPECT_FALSE(list->selectedItem());  // the row now holds another item

  list->selectRow(std::nullopt);
  EXPECT_FALSE(list->indexForSelectedRow());
}

TEST_F(DropDownTest, ReloadRebuildsTheRowsOfAnOpenList) {
  list->show();
  list->setDataSource({"Custom DNS (Enter manually)", "Quad9"});
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(ui::Driver::find("Cloudflare DNS"));
  ASSERT_TRUE(ui::Driver::find("Quad9"));
  // Two rows are left and 2 * 44 = 88: the open list is resized as well as refilled.
  EXPECT_EQ(list->listView()->frame().height(), 88);

  // Style changes reach the rows on reload.
  list->textFont = ui::Font::named("quicksand-medium", 17);
  list->reloadAllComponents();
  EXPECT_EQ(list->visibleCells()[1]->optionLabel->font(), ui::Font::named("quicksand-medium", 17));

  ASSERT_TRUE(ui::Driver::tap("Quad9"));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].second, "Quad9");
}

// Adds nothing to its base. Being a separate type, it lets dynamic_cast tell rows built from the
// nib from fallback rows.
class NibCell : public sdk::DropDownCell {};

TEST_F(DropDownTest, RowsComeFromTheCellInterfaceFileAndTheConfigurationSeesEach) {
  ui::Nib::registerNib("CustomDropDownCell", [](ui::Responder*) -> ui::Nib::Objects {
    return {ui::makeOutlet<NibCell>("cell")};
  });
  list->cellNib = ui::Nib("CustomDropDownCell");
  std::vector<std::string> configured;
  list->customCellConfiguration = [&](DropDown::Index, const std::string& item,
                                      sdk::DropDownCell& cell) {
    if (auto* custom = dynamic_cast<NibCell*>(&cell)) {
      custom->selectionStyle = ui::TableViewCellSelectionStyle::none;
      configured.push_back(item);
    }
  };
  list->show();
  // Equality with the data source means the callback saw each row once, in row order, with a cell
  // of the nib's type.
  EXPECT_EQ(configured, resolvers);
  for (const auto& cell : list->visibleCells()) {
    EXPECT_TRUE(dynamic_cast<NibCell*>(cell.get()));
    EXPECT_EQ(cell->selectionStyle, ui::TableViewCellSelectionStyle::none);
  }
  EXPECT_TRUE(ui::Driver::tap("Google DNS"));
  EXPECT_EQ(picks.size(), 1u);

  // An unknown file falls back to the plain cell.
  vtest::CapturedConsole console;
  list->cellNib = ui::Nib("Missing");
  list->show();
  ASSERT_EQ(list->visibleCells().size(), 3u);
  EXPECT_FALSE(dynamic_cast<NibCell*>(list->visibleCells()[0].get()));
  // The fallback keeps the list usable but leaves a trace in the system log.
  EXPECT_FALSE(console.systemLog().empty());
}

// A list longer than the room has cells for the rows that show; a swipe brings the others.
TEST_F(DropDownTest, ALongListShowsTheRowsThatFitAndScrollsToTheOthers) {
  std::vector<std::string> items;
  for (int i = 0; i < 10000; ++i) items.push_back("Resolver " + std::to_string(i));
  list->setDataSource(items);
  ASSERT_TRUE(list->show().offscreenHeight);
  const auto shown = list->visibleCells().size();
  EXPECT_GT(shown, 0u);
  // The extra one allows for a row cut by the edge: a height of 400 would give 400 / 44 = 9 after
  // truncation, so at most 10 cells.
  EXPECT_LE(shown, static_cast<std::size_t>(list->listView()->frame().height() / 44) + 1);
  EXPECT_FALSE(ui::Driver::find("Resolver 9999"));
  ASSERT_TRUE(ui::Driver::scroll(DropDown::listIdentifier, ui::Driver::Scroll::bottom));
  // Scrolling changes which rows have cells, not how many there are, so the cell count does not
  // grow with the 10000 items.
  EXPECT_EQ(list->visibleCells().size(), shown);
  ASSERT_TRUE(ui::Driver::tap("Resolver 9999"));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::make_pair(DropDown::Index{9999}, std::string("Resolver 9999")));
  // Opened again, the list starts at its top.
  list->show();
  EXPECT_TRUE(ui::Driver::find("Resolver 0"));
}

TEST_F(DropDownTest, WithoutAnAnchorInAWindowTheListStaysClosed) {
  vtest::CapturedConsole console;
  // The anchor still exists here but is in no window, so there is no position to open the list at.
  anchor->removeFromSuperview();
  EXPECT_FALSE(list->show().canBeDisplayed);
  EXPECT_FALSE(list->isVisible());
  anchor.reset();  // the list holds its anchor weakly
  EXPECT_FALSE(list->show().canBeDisplayed);
  EXPECT_FALSE(ui::Driver::find(DropDown::dismissAreaIdentifier));
}

TEST_F(DropDownTest, ActionsMayReopenOrDropTheListAndADroppedListLeavesTheWindow) {
  list->selectionAction = [this](DropDown::Index, const std::string&) {
    list->setDataSource({"Only"});
    list->show();
  };
  list->show();
  ASSERT_TRUE(ui::Driver::tap("Google DNS"));
  // The show() inside the action has the last word. If the pick hid the list after running the
  // action, the reopened list would be closed at once.
  EXPECT_TRUE(list->isVisible());
  ASSERT_TRUE(ui::Driver::find("Only"));

  // Destroys the list, and with it the std::function that is running, so the list must not touch
  // its own members after this action returns.
  list->cancelAction = [this] { list.reset(); };
  ASSERT_TRUE(ui::Driver::tap(DropDown::dismissAreaIdentifier));
  EXPECT_FALSE(list);

  list = std::make_unique<DropDown>();
  list->anchorView = anchor;
  list->setDataSource(resolvers);
  list->show();
  // Fetched while the list is open, to be tapped again once the list is gone.
  auto row = ui::Driver::find("Cloudflare DNS");
  list.reset();
  EXPECT_FALSE(ui::Driver::find(DropDown::dismissAreaIdentifier));
  EXPECT_FALSE(ui::Driver::tap(row));  // off screen, and bound to nothing
}

TEST_F(DropDownTest, KeyboardListeningIsRecordedForTheLaunch) {
  EXPECT_FALSE(DropDown::isListeningToKeyboard());
  DropDown::startListeningToKeyboard();
  EXPECT_TRUE(DropDown::isListeningToKeyboard());
  // The flag is static and tied to no list object; ending the app's process is what clears it.
  device.terminateApp();
  EXPECT_FALSE(DropDown::isListeningToKeyboard());
}

}  // namespace
