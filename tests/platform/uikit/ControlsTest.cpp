/*
 * Covers the small controls: how a button picks its values by state, how a label keeps plain and
 * attributed text in step, when a spinner hides, how a stack tracks its arranged views, and how a
 * table makes and reuses rows. Most checks read a property straight after a setter, with no turn
 * in between. The table test is the exception, as it goes through the Driver for taps and scrolls
 * and advances the device after a reload.
 */
#include "UiFixture.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"
#include "uikit/StackView.h"
#include "uikit/TableView.h"

using namespace ui;

namespace {

class ControlsTest : public uitest::UiTest {};

TEST_F(ControlsTest, AButtonShowsTheValuesOfItsStateAndFallsBackToNormal) {
  auto box = std::make_shared<Button>();
  box->setImage(Image::named("checkbox-ellipse"));
  box->setImage(Image::named("checkbox-green"), ControlState::selected);
  box->setTitle("Enable IPv6");
  box->setTitleColor(Color::white(0.4588, 1));
  EXPECT_EQ(box->currentImage()->name, "checkbox-ellipse");
  box->setSelected(true);
  EXPECT_EQ(box->currentImage()->name, "checkbox-green");
  box->setHighlighted(true);  // selected + highlighted: the selected image, not the normal one
  EXPECT_EQ(box->currentImage()->name, "checkbox-green");
  EXPECT_EQ(box->currentTitle(), "Enable IPv6") << "no selected title: the normal one";
  EXPECT_EQ(box->titleLabel()->text(), "Enable IPv6");
  // The colour was set as 0.4588 while 117 / 255 is about 0.45882, so the comparison has to allow
  // for rounding.
  EXPECT_TRUE(box->currentTitleColor().isClose(Color::white(117 / 255.0, 1)));
  // Clearing the image for the selected state brings the normal one back, although the button is
  // still selected and highlighted.
  box->setImage(std::nullopt, ControlState::selected);
  EXPECT_EQ(box->currentImage()->name, "checkbox-ellipse");
  EXPECT_TRUE(Button(ButtonType::system).titleColor().isClose(Color::systemBlue()));
}

TEST_F(ControlsTest, LabelTextAndAttributedTextReplaceEachOther) {
  auto label = std::make_shared<Label>();
  AttributedString title("Germany", Font::named("Poppins-Regular", 16), Color::gray());
  title.append(AttributedString(" - fast", Font::named("Poppins-Regular", 12), Color::gray()));
  label->setAttributedText(title);
  EXPECT_EQ(label->text(), "Germany - fast");
  // "Germany" takes indexes 0 to 7 exclusive, so index 8 lies in the appended part and must carry
  // the 12-point font.
  auto run = label->attributedText()->attributesAt(8);
  EXPECT_EQ(run.font, Font::named("Poppins-Regular", 12));
  EXPECT_EQ(label->attributedText()->attributesAt(0).font->size, 16);
  // Plain text replaces both runs with a single one; the 16- and 12-point fonts set above do not
  // linger.
  label->setText("Use It");
  EXPECT_EQ(label->attributedText()->runs().size(), 1u) << "plain text takes the label's own font";
  EXPECT_EQ(label->attributedText()->runs().front().font, label->font());
}

TEST_F(ControlsTest, SpinnersHideWhenStoppedAndStacksKeepTheirArrangement) {
  auto spinner = std::make_shared<ActivityIndicatorView>();
  // A spinner that has not been started is hidden already, just as after a stop.
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());

  auto stack = std::make_shared<StackView>();
  auto a = std::make_shared<View>(), b = std::make_shared<View>();
  stack->addArrangedSubview(a);
  stack->addArrangedSubview(b);
  stack->removeArrangedSubview(a);
  EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<View>>{b}));
  EXPECT_EQ(stack->subviews().size(), 2u) << "no longer arranged, still a subview";
  // Leaving the superview also ends the arrangement, whereas removeArrangedSubview above ended the
  // arrangement alone.
  b->removeFromSuperview();
  EXPECT_TRUE(stack->arrangedSubviews().empty());
}

TEST_F(ControlsTest, ATableViewDequeuesPlainCellsAndTellsItsDelegateOfATap) {
  // One object plays both roles, so the delegate's record can be compared with the rows it served.
  struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> rows{"Edit Ad Settings"};
    std::vector<std::string> chosen;
    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
      auto cell = table.dequeueReusableCell("UITableViewCell", path);
      cell->textLabel()->setText(rows[path.row()]);
      // This does not prevent selection: the tap below still reaches the delegate and sets the
      // selected row.
      cell->selectionStyle = TableViewCellSelectionStyle::none;
      return cell;
    }
    void didSelectRowAt(TableView& table, const IndexPath& path) override {
      // Reads the text from the cell, which works because a tapped row is on screen; for a row
      // scrolled away cellForRowAt gives null.
      chosen.push_back(*table.cellForRowAt(path)->textLabel()->text());
    }
  };
  auto rows = std::make_shared<Rows>();
  auto root = showRoot();
  auto table = std::make_shared<TableView>(Rect(0, 0, 375, 400));
  table->registerClass<TableViewCell>("UITableViewCell");
  table->setDataSource(rows);
  table->setDelegate(rows);
  root->view()->addSubview(table);
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  ASSERT_TRUE(Driver::tap(table->cellForRowAt({0, 0})));
  EXPECT_EQ(rows->chosen, (std::vector<std::string>{"Edit Ad Settings"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));

  // A long table has cells for the rows on screen only (400 / 44: ten), reused as it scrolls.
  for (int i = 1; i < 10000; ++i) rows->rows.push_back("Row " + std::to_string(i));
  // The table was made without an outlet name, and Driver::scroll needs a name to find it by.
  table->setIdentifier("table");
  table->reloadData();
  device.advance(0);
  // Nine rows fill 396 of the 400 points, and the tenth shows in the last 4.
  EXPECT_EQ(table->visibleCells().size(), 10u);
  EXPECT_EQ(table->rectForRowAt({0, 9999}), Rect(0, 9999 * 44, 375, 44));
  ASSERT_TRUE(Driver::scroll("table", Driver::Scroll::bottom));
  // The content is 440000 high, so the last screen starts at 439600, inside row 9990. Rows 9990 to
  // 9999 are ten again.
  EXPECT_EQ(table->visibleCells().size(), 10u);
  EXPECT_EQ(table->cellForRowAt({0, 0}), nullptr);
  ASSERT_TRUE(Driver::tap("Row 9999"));
  EXPECT_EQ(rows->chosen.back(), "Row 9999");
}

}  // namespace
