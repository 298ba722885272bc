/*
 * Places, fills and closes a list that opens from an anchor view, and routes taps on it back to
 * the caller's actions. `show` has `place` work out the frame, creates the overlay the first time
 * there is room, and passes the frame to `buildRows`, which points the table at `rows_`; the table
 * then asks for cells, which `styleCell` fills. `reloadAllComponents` repeats the placing and
 * building for an open list. The overlay and table are created together and kept after `hide`, so
 * being open means that the overlay has a superview.
 */
#include "sdk/DropDown.h"

#include <algorithm>

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "sdk/DropDownCell.h"
#include "uikit/Keyboard.h"
#include "uikit/TapGestureRecognizer.h"
#include "uikit/Window.h"

namespace sdk {

namespace {

struct KeyboardListening {
  bool on = false;
};

// The view's bounds in the coordinates of `root`, one of its ancestors.
ui::Rect rectIn(const ui::View& view, const ui::View& root) {
  ui::Point origin = view.frame().origin;
  // Each ancestor adds its frame origin and takes off its bounds origin, which is how far its
  // content is scrolled. A view at y 300 in a container at y 100 scrolled by 250 comes out at 300
  // + 100 - 250 = 150.
  for (const ui::View* v = view.superviewPointer(); v && v != &root; v = v->superviewPointer()) {
    origin.x += v->frame().origin.x - v->bounds().origin.x;
    origin.y += v->frame().origin.y - v->bounds().origin.y;
  }
  return {origin, view.bounds().size};
}

}  // namespace

// The table asks here for the rows it shows and reports the row tapped.
class DropDown::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit Rows(std::weak_ptr<DropDown*> owner) : owner_(std::move(owner)) {}

  int numberOfRowsInSection(ui::TableView&, int) override {
    // The lock keeps only the shared pointer cell alive, not the drop-down; once the handle has
    // expired the table gets no rows.
    auto owner = owner_.lock();
    return owner ? static_cast<int>((*owner)->dataSource_.size()) : 0;
  }
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& table,
                                                  const ui::IndexPath& path) override {
    auto owner = owner_.lock();
    auto cell = owner ? table.dequeue<DropDownCell>((*owner)->cellIdentifier(), path) : nullptr;
    if (!cell) return nullptr;
    const DropDown& list = **owner;
    const auto index = static_cast<Index>(path.row());
    const std::string& item = list.dataSource_.at(index);
    // Named by its item: drivers and the device shell pick a row by its text.
    cell->setIdentifier(item);
    list.styleCell(*cell, index, item);
    // Runs after `styleCell`, so the caller's changes win over the standard look.
    if (list.customCellConfiguration) list.customCellConfiguration(index, item, *cell);
    return cell;
  }
  void didSelectRowAt(ui::TableView&, const ui::IndexPath& path) override {
    if (auto owner = owner_.lock()) (*owner)->userPicked(static_cast<Index>(path.row()));
  }

 private:
  std::weak_ptr<DropDown*> owner_;
};

DropDown::DropDown() : handle_(std::make_shared<DropDown*>(this)) {
  // Made in the body because `handle_` is declared after `rows_`: in the initializer list it would
  // not be constructed yet.
  rows_ = std::make_shared<Rows>(handle_);
}

DropDown::~DropDown() {
  // Expiring the handle first turns late taps and row requests into no-ops before the overlay
  // leaves the window.
  handle_.reset();
  if (overlay_) overlay_->removeFromSuperview();
}

void DropDown::setDataSource(std::vector<std::string> items) {
  // Compares the old and new text at the selected row, so it must run before the items are moved
  // in. With row 1 selected, going from A, B to A, B, C keeps it; going to B, A clears it.
  if (selected_ && (*selected_ >= items.size() || items[*selected_] != dataSource_[*selected_]))
    selected_.reset();
  dataSource_ = std::move(items);
  reloadAllComponents();
}

void DropDown::selectRow(std::optional<Index> index) {
  // Keeps the rule that a selected index is below the item count, which `setDataSource` relies on
  // when it reads the old item.
  if (index && *index >= dataSource_.size()) index.reset();
  selected_ = index;
  if (!list_) return;
  list_->selectRow(tableRow(), false);
  // Rows already on screen are restyled in place, since `buildRows` would scroll the list back to
  // the top.
  for (const auto& cell : visibleCells())
    if (auto path = list_->indexPathForCell(*cell))
      styleCell(*cell, static_cast<Index>(path->row()), dataSource_[path->row()]);
}

std::vector<std::shared_ptr<DropDownCell>> DropDown::visibleCells() const {
  std::vector<std::shared_ptr<DropDownCell>> cells;
  if (!isVisible()) return cells;
  for (const auto& cell : list_->visibleCells())
    if (auto row = std::dynamic_pointer_cast<DropDownCell>(cell)) cells.push_back(row);
  return cells;
}

std::optional<std::string> DropDown::selectedItem() const {
  if (!selected_ || *selected_ >= dataSource_.size()) return std::nullopt;
  return dataSource_[*selected_];
}

bool DropDown::isVisible() const {
  return overlay_ && overlay_->superviewPointer();
}

void DropDown::startListeningToKeyboard() {
  foundation::processShared<KeyboardListening>().on = true;
}

bool DropDown::isListeningToKeyboard() {
  return foundation::processShared<KeyboardListening>().on;
}

// Works out both openings, then picks one; nullopt means too little room. Five rows of 44 need
// 220: with the anchor at y 500 in a window 600 high, zero offsets, a top inset of 20 and no
// keyboard, 100 fits below and 120 does not, while above has 480, so `any` opens upwards from y
// 280 to 500.
std::optional<DropDown::Placement> DropDown::place(const ui::View& anchor,
                                                   const ui::View& window) const {
  const ui::Rect anchorRect = rectIn(anchor, window);
  const double content = cellHeight * static_cast<double>(dataSource_.size());
  const double width = anchorRect.width();

  double lowestY = window.bounds().height() - offsetFromWindowBottom;
  if (isListeningToKeyboard() && ui::Keyboard::isVisible())
    lowestY = std::min(lowestY, ui::Keyboard::frame().minY());
  const double highestY = window.safeAreaInsets().top;

  // Downwards: from the bottom offset to the lowest line allowed.
  const double belowY = anchorRect.minY() + bottomOffset.y;
  const double belowRoom = std::max(0.0, lowestY - belowY);
  const Placement below{
      {anchorRect.minX() + bottomOffset.x, belowY, width, std::min(content, belowRoom)},
      std::max(0.0, content - belowRoom)};
  // Upwards: ending at the top offset, no higher than the safe area.
  const double aboveEnd = anchorRect.minY() + topOffset.y;
  const double aboveRoom = std::max(0.0, aboveEnd - highestY);
  const double aboveHeight = std::min(content, aboveRoom);
  const Placement above{
      {anchorRect.minX() + topOffset.x, aboveEnd - aboveHeight, width, aboveHeight},
      std::max(0.0, content - aboveRoom)};

  // A fixed direction is kept even when the other side has more room; `any` goes up only when
  // below falls short and above is taller, so a tie stays below.
  Placement chosen = below;
  if (direction == Direction::top) {
    chosen = above;
  } else if (direction == Direction::any && below.offscreen > 0 &&
             above.frame.height() > below.frame.height()) {
    chosen = above;
  }
  // At least one row must fit (or the whole list, when it is shorter).
  if (chosen.frame.height() < std::min(content, cellHeight)) return std::nullopt;
  return chosen;
}

DropDown::ShowResult DropDown::show() {
  auto anchor = anchorView.lock();
  auto window = anchor ? anchor->window() : nullptr;
  if (!window) {
    foundation::NSLog("DropDown: the anchor view is not in a window; the list stays closed");
    return {false, std::nullopt};
  }
  auto placement = place(*anchor, *window);
  if (!placement) {
    const double content = cellHeight * static_cast<double>(dataSource_.size());
    // Reports the whole height as not fitting, which tells a lack of room from the lack of a
    // window above, where the height is nullopt.
    return {false, content};
  }

  if (!overlay_) {
    overlay_ = std::make_shared<ui::View>();
    // Added before the table so that it lies behind it: taps on rows reach the table, and
    // `front()` below finds this view.
    auto dismissArea = std::make_shared<ui::View>();
    dismissArea->setIdentifier(dismissAreaIdentifier);
    std::weak_ptr<DropDown*> handle = handle_;
    dismissArea->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([handle] {
      if (auto self = handle.lock()) (*self)->userCancelled();
    }));
    overlay_->addSubview(dismissArea);
    list_ = std::make_shared<ui::TableView>();
    list_->setIdentifier(listIdentifier);
    overlay_->addSubview(list_);
  }
  overlay_->setFrame(window->bounds());
  overlay_->subviews().front()->setFrame({{0, 0}, window->bounds().size});
  window->addSubview(overlay_);  // in front of everything, also when already open
  buildRows(*placement);
  return {true,
          placement->offscreen > 0 ? std::optional<double>(placement->offscreen) : std::nullopt};
}

// Runs no action, and keeps the overlay, the table and the selection for the next opening.
void DropDown::hide() {
  if (!overlay_) return;
  overlay_->removeFromSuperview();
}

void DropDown::reloadAllComponents() {
  if (!isVisible()) return;
  auto anchor = anchorView.lock();
  auto window = anchor ? anchor->window() : nullptr;
  auto placement = window ? place(*anchor, *window) : std::nullopt;
  // The anchor may have left its window or lost its room since the opening; the list then closes
  // without running `cancelAction`.
  if (!placement) {
    hide();
    return;
  }
  buildRows(*placement);
}

std::string DropDown::cellIdentifier() const {
  return cellNib ? "dropDownCell:" + cellNib->name() : "dropDownCell";
}

std::shared_ptr<DropDownCell> DropDown::makeCell() const {
  if (cellNib) {
    for (const auto& object : cellNib->instantiate(nullptr))
      if (auto cell = std::dynamic_pointer_cast<DropDownCell>(object)) return cell;
    foundation::NSLog("DropDown: the interface file '" + cellNib->name() +
                      "' makes no drop-down cell; using the plain cell");
  }
  return std::make_shared<DropDownCell>();
}

void DropDown::styleCell(DropDownCell& cell, Index index, const std::string& item) const {
  // With no selection the empty optional equals no index. Both looks are set in full, because a
  // reused cell may still carry another row's colours.
  const bool selected = selected_ == index;
  cell.setSelected(selected);
  cell.setBackgroundColor(selected ? selectionBackgroundColor : ui::Color::clear());
  if (cell.optionLabel) {
    cell.optionLabel->setText(item);
    cell.optionLabel->setFont(textFont);
    cell.optionLabel->setTextColor(selected ? selectedTextColor : textColor);
  }
}

void DropDown::buildRows(const Placement& placement) {
  list_->setBackgroundColor(backgroundColor);
  list_->layer()->cornerRadius = cornerRadius;
  list_->layer()->shadowOpacity = shadowOpacity;
  list_->rowHeight = cellHeight;
  // Cells of a cell file set since the last opening are not reused: each file has its own kind.
  std::weak_ptr<DropDown*> handle = handle_;
  list_->registerCell(cellIdentifier(), [handle]() -> std::shared_ptr<ui::TableViewCell> {
    auto self = handle.lock();
    return self ? (*self)->makeCell() : nullptr;
  });
  // Data source, delegate and frame must be in place before the layout below, which brings in the
  // rows that fit.
  list_->setDataSource(rows_);
  list_->setDelegate(rows_);
  list_->setContentOffset({0, 0});
  list_->setFrame(placement.frame);
  list_->layoutIfNeeded();  // the rows on screen are there as soon as the list shows
  list_->selectRow(tableRow(), false);
}

std::optional<ui::IndexPath> DropDown::tableRow() const {
  if (!selected_) return std::nullopt;
  return ui::IndexPath::forRow(static_cast<int>(*selected_), 0);
}

void DropDown::userPicked(Index index) {
  if (index >= dataSource_.size()) return;
  // Copied because the action may call `setDataSource`, which would leave a reference into the old
  // items dangling.
  const std::string item = dataSource_[index];
  hide();
  selected_ = index;
  // The action may replace the actions or drop the list; run a copy.
  auto action = selectionAction;
  if (action) action(index, item);
}

void DropDown::userCancelled() {
  hide();
  auto action = cancelAction;
  if (action) action();
}

}  // namespace sdk
