/*
 * Exercises a collection view that builds cells from an interface file, fills them through a data
 * source and reuses them as items come and go. The fixture registers a cell factory that counts
 * what it makes, and one Names object serves as data source, size provider and selection recorder.
 * Tests change the names first and then tell the list, since the list compares its own count with
 * what the source reports. Layout waits for a turn of the run loop or for a query that needs it.
 * Positions follow from items 77 points high with 5 between lines, a step of 82.
 */
#include "UiFixture.h"
#include "uikit/CollectionView.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"

using namespace ui;

namespace {

// The label is filled in by the factory in SetUp, so a cell made any other way would have a null
// nameLabel when the data source sets its text. The counter tells a reused cell from a new one.
class NameCell : public CollectionViewCell {
 public:
  std::shared_ptr<Label> nameLabel;
  int reuses = 0;
  void prepareForReuse() override { ++reuses; }
};

// The list of own resolvers: one section of named rows, 77 points high.
class Names : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  std::vector<std::string> names{"Alpha", "Beta", "Gamma", "Delta"};
  std::vector<IndexPath> selected;
  int numberOfItemsInSection(CollectionView&, int) override {
    return static_cast<int>(names.size());
  }
  std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view,
                                                    const IndexPath& path) override {
    // The identifier must be the one registered in SetUp, and the type must match what the factory
    // returns.
    auto cell = view.dequeue<NameCell>("customDNSCell", path);
    cell->nameLabel->setText(names[path.item]);
    return cell;
  }
  std::optional<Size> sizeForItemAt(CollectionView& view, const IndexPath&) override {
    ++sizesAsked;
    // The width is read from the list on each call, so rows follow a resize unless a test has
    // fixed itemWidth.
    return Size{itemWidth.value_or(view.frame().width()), 77};
  }
  std::optional<double> itemWidth;  // the list's width when unset
  int sizesAsked = 0;
  std::optional<double> minimumLineSpacingForSectionAt(CollectionView&, int) override { return 5; }
  void didSelectItemAt(CollectionView&, const IndexPath& path) override {
    selected.push_back(path);
  }
};

// 200 points high: three of the four items show.
class CollectionViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    // Runs once for a new cell, not for a reused one, which makes the counter a measure of how
    // well reuse works.
    Nib::registerNib("CustomDNSCell", [this](Responder*) -> Nib::Objects {
      ++made;
      auto cell = std::make_shared<NameCell>();
      cell->nameLabel = makeOutlet<Label>("nameLabel");
      cell->contentView()->addSubview(cell->nameLabel);
      return {cell};
    });
    auto root = showRoot();
    list = makeOutlet<CollectionView>("customDNSCollectionView", Rect(0, 0, 300, 200));
    // The first name finds the factory, the second is the reuse identifier that cellForItemAt asks
    // for. They differ in the case of the first letter.
    list->registerNib("CustomDNSCell", "customDNSCell");
    list->setDataSource(names);
    list->setDelegate(names);
    root->view()->addSubview(list);
  }

  // Names come in the order of visibleCells, which the tests expect to be item order.
  std::vector<std::string> shownNames() {
    std::vector<std::string> out;
    for (auto& cell : list->visibleCells())
      out.push_back(*std::static_pointer_cast<NameCell>(cell)->nameLabel->text());
    return out;
  }

  std::shared_ptr<Names> names = std::make_shared<Names>();
  std::shared_ptr<CollectionView> list;
  int made = 0;  // cells made from the interface file
};

TEST_F(CollectionViewTest, CellsComeFromTheInterfaceFileAndAreReusedOnReload) {
  device.advance(0);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(list->cellForItemAt({0, 3}), nullptr) << "Delta is below the visible part";
  // Three steps of 82 give 246, below the visible 200. Gamma starts at 164, so it is cut off but
  // still counts as visible.
  EXPECT_EQ(list->frameForItemAt({0, 3}), Rect(0, 246, 300, 77)) << "but it has its place";
  EXPECT_EQ(list->frameForItemAt({0, 2}), Rect(0, 164, 300, 77));
  // Spacing lies between lines only: four heights and three gaps make 323.
  EXPECT_EQ(list->contentSize(), (Size{300, 4 * 77 + 3 * 5}));

  names->names = {"Alpha", "Beta"};
  list->reloadData();
  EXPECT_EQ(list->visibleCells().size(), 2u) << "queries see the reloaded data";
  int reused = 0;
  for (auto& cell : list->visibleCells())
    reused += std::static_pointer_cast<NameCell>(cell)->reuses;
  EXPECT_EQ(reused, 2) << "both cells came back from the reuse pool";
  int shownCells = 0;
  // The list may hold subviews of other kinds, so only those that cast to NameCell are counted.
  // The third cell, left without an item, must be gone.
  for (auto& v : list->subviews()) shownCells += std::dynamic_pointer_cast<NameCell>(v) != nullptr;
  EXPECT_EQ(shownCells, 2) << "cells without an item leave the list";
  EXPECT_EQ(list->dequeueReusableCell("unknownCell", {0, 0}), nullptr);
}

TEST_F(CollectionViewTest, DeletingItemsMovesLaterCellsUpAndAMismatchReloads) {
  list->setFrame(Rect(0, 0, 300, 400));  // every item shows
  device.advance(0);
  auto delta = list->cellForItemAt({0, 3});
  list->selectItem(IndexPath{0, 3}, false);
  // The data has to shrink before deleteItems is called: the list held four, one goes, and the
  // source must then report three.
  names->names.erase(names->names.begin() + 1);
  list->deleteItems({{0, 1}});
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alpha", "Gamma", "Delta"}));
  EXPECT_EQ(list->cellForItemAt({0, 2}), delta) << "the cell moved with its item";
  EXPECT_EQ(list->indexPathForCell(*delta), (IndexPath{0, 2}));
  EXPECT_EQ(list->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));

  vtest::CapturedConsole console;
  // Three items less one would be two, but the source still reports three. The list logs one line
  // and reloads.
  list->deleteItems({{0, 0}});  // the data source still has three: reload instead of breaking
  EXPECT_EQ(console.systemLog().size(), 1u);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alpha", "Gamma", "Delta"}));
}

TEST_F(CollectionViewTest, TappingACellSelectsItAndScrollingToAnItemMovesTheOffset) {
  device.advance(0);
  auto cells = Driver::findAll("nameLabel");
  ASSERT_EQ(cells.size(), 3u);
  ASSERT_TRUE(Driver::tap(list->cellForItemAt({0, 1})));
  EXPECT_EQ(names->selected, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_TRUE(list->cellForItemAt({0, 1})->isSelected());

  list->scrollToItem({0, 2}, ScrollPosition::top, false);
  // Gamma's top is at 164, but the content ends at 323 and the list is 200 high, so the offset
  // stops at 123.
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 123) << "clamped to the end of the content";
  list->scrollToItem({0, 0}, ScrollPosition::top, false);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 0);
}

// A long list has cells for what shows only; a swipe shows other items in cells taken from those
// scrolled away, and a selection outlives its cell.
TEST_F(CollectionViewTest, ALongListMakesCellsOnlyForWhatShowsAndScrollingReusesThem) {
  names->names.clear();
  for (int i = 0; i < 10000; ++i) names->names.push_back("Name " + std::to_string(i));
  list->reloadData();
  device.advance(0);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Name 0", "Name 1", "Name 2"}));
  EXPECT_EQ(list->contentSize().height, 10000 * 77 + 9999 * 5);
  // Selecting from code does not reach the delegate: after the later tap, names->selected holds
  // the tapped item alone.
  list->selectItem(IndexPath{0, 0}, false);

  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::down));
  // These are the items that the points from 200 to 400 touch: Name 2 spans 164 to 241 and Name 4
  // starts at 328.
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Name 2", "Name 3", "Name 4"}));
  EXPECT_EQ(list->cellForItemAt({0, 0}), nullptr);
  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::bottom));
  // The content is 819995 high, so the last screen starts at 819795. Name 9997 starts at 819754
  // and reaches into it, while Name 9996 ends at 819749.
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Name 9997", "Name 9998", "Name 9999"}));
  ASSERT_TRUE(Driver::tap("Name 9998"));
  EXPECT_EQ(names->selected, (std::vector<IndexPath>{{0, 9998}}));
  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::top));
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Name 0", "Name 1", "Name 2"}));
  EXPECT_FALSE(list->cellForItemAt({0, 0})->isSelected()) << "the tap moved the selection";
  EXPECT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::up)) << "already at top";
  EXPECT_EQ(list->contentOffset().y, 0);
  // Three cells show at a time, so the bound allows two screens' worth for 10000 items.
  EXPECT_LE(made, 6) << "cells are reused, not made for each item scrolled past";
  EXPECT_FALSE(Driver::scroll("nowhere", Driver::Scroll::down));
}

// With an estimated size the layout asks an item's size only once it comes into view, and what it
// shows lies where the layout that asks every item puts it: a grid of two 140-point items a line.
TEST_F(CollectionViewTest, AnEstimatingLayoutAsksOnlyWhatComesIntoViewAndPlacesItAsAFullLayout) {
  names->names.clear();
  for (int i = 0; i < 10000; ++i) names->names.push_back("Name " + std::to_string(i));
  names->itemWidth = 140;
  auto expected = [](int item) { return Rect((item % 2) * 150.0, (item / 2) * 82.0, 140, 77); };
  auto shownWhereExpected = [&] {
    for (const auto& path : list->indexPathsForVisibleItems())
      if (list->cellForItemAt(path)->frame() != expected(path.item)) return false;
    // With no visible items the loop checks nothing, so an empty list must count as a failure.
    return !list->indexPathsForVisibleItems().empty();
  };
  // The estimate (one item a line, lower than the real ones) only starts the first screen.
  list->layout.estimatedItemSize = {300, 30};
  list->reloadData();
  device.advance(0);
  EXPECT_EQ(shownNames(),
            (std::vector<std::string>{"Name 0", "Name 1", "Name 2", "Name 3", "Name 4", "Name 5"}));
  EXPECT_TRUE(shownWhereExpected());
  // Three lines of two items show; the bound leaves room for a few more than those six, far from
  // the full 10000.
  EXPECT_LE(names->sizesAsked, 10) << "sizes asked for items out of view";
  // The real height of 5000 lines, 409995. Taking the estimate for one item a line would have
  // given 349995, so the measured sizes must have replaced it.
  EXPECT_EQ(list->contentSize().height, 5000 * 77 + 4999 * 5);
  EXPECT_EQ(list->frameForItemAt({0, 7777}), expected(7777));

  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::down));
  EXPECT_TRUE(shownWhereExpected());
  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::bottom));
  EXPECT_TRUE(shownWhereExpected());
  EXPECT_EQ(shownNames().back(), "Name 9999");
  ASSERT_TRUE(Driver::tap("Name 9998"));
  EXPECT_EQ(names->selected, (std::vector<IndexPath>{{0, 9998}}));

  // A new width asks again, from the first items.
  names->sizesAsked = 0;
  list->setFrame(Rect(0, 0, 600, 200));
  ASSERT_TRUE(Driver::scroll("customDNSCollectionView", Driver::Scroll::top));
  device.advance(0);
  // Four items of 140 with gaps of 10 take 590 of the 600 points, and three such lines show.
  EXPECT_EQ(shownNames().size(), 12u) << "four items a line now";
  EXPECT_LE(names->sizesAsked, 20);
}

}  // namespace
