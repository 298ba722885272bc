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
  for (const ui::View* v = view.superviewPointer(); v && v != &root; v = v->superviewPointer()) {
    origin.x += v->frame().origin.x - v->bounds().origin.x;
    origin.y += v->frame().origin.y - v->bounds().origin.y;
  }
  return {origin, view.bounds().size};
}

}  // namespace

DropDown::DropDown() : handle_(std::make_shared<DropDown*>(this)) {}

DropDown::~DropDown() {
  handle_.reset();
  if (overlay_) overlay_->removeFromSuperview();
}

void DropDown::setDataSource(std::vector<std::string> items) {
  if (selected_ && (*selected_ >= items.size() || items[*selected_] != dataSource_[*selected_]))
    selected_.reset();
  dataSource_ = std::move(items);
  reloadAllComponents();
}

void DropDown::selectRow(std::optional<Index> index) {
  if (index && *index >= dataSource_.size()) index.reset();
  selected_ = index;
  for (Index i = 0; i < cells_.size() && i < dataSource_.size(); ++i)
    styleCell(*cells_[i], i, dataSource_[i]);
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
    return {false, content};
  }

  if (!overlay_) {
    overlay_ = std::make_shared<ui::View>();
    auto dismissArea = std::make_shared<ui::View>();
    dismissArea->setIdentifier(dismissAreaIdentifier);
    std::weak_ptr<DropDown*> handle = handle_;
    dismissArea->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([handle] {
      if (auto self = handle.lock()) (*self)->userCancelled();
    }));
    overlay_->addSubview(dismissArea);
    list_ = std::make_shared<ui::ScrollView>();
    list_->setIdentifier(listIdentifier);
    list_->setClipsToBounds(true);
    overlay_->addSubview(list_);
  }
  overlay_->setFrame(window->bounds());
  overlay_->subviews().front()->setFrame({{0, 0}, window->bounds().size});
  window->addSubview(overlay_);  // in front of everything, also when already open
  buildRows();
  list_->setFrame(placement->frame);
  return {true,
          placement->offscreen > 0 ? std::optional<double>(placement->offscreen) : std::nullopt};
}

void DropDown::hide() {
  if (!overlay_) return;
  overlay_->removeFromSuperview();
  for (auto& cell : cells_) cell->removeFromSuperview();
  cells_.clear();
}

void DropDown::reloadAllComponents() {
  if (!isVisible()) return;
  auto anchor = anchorView.lock();
  auto window = anchor ? anchor->window() : nullptr;
  auto placement = window ? place(*anchor, *window) : std::nullopt;
  if (!placement) {
    hide();
    return;
  }
  buildRows();
  list_->setFrame(placement->frame);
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
  const bool selected = selected_ == index;
  cell.setSelected(selected);
  cell.setBackgroundColor(selected ? selectionBackgroundColor : ui::Color::clear());
  if (cell.optionLabel) {
    cell.optionLabel->setText(item);
    cell.optionLabel->setFont(textFont);
    cell.optionLabel->setTextColor(selected ? selectedTextColor : textColor);
  }
}

void DropDown::buildRows() {
  for (auto& cell : cells_) cell->removeFromSuperview();
  cells_.clear();
  list_->setBackgroundColor(backgroundColor);
  list_->layer()->cornerRadius = cornerRadius;
  list_->layer()->shadowOpacity = shadowOpacity;
  const double width = anchorView.lock() ? anchorView.lock()->bounds().width() : 0;
  for (Index i = 0; i < dataSource_.size(); ++i) {
    auto cell = makeCell();
    const std::string& item = dataSource_[i];
    cell->setFrame({0, cellHeight * static_cast<double>(i), width, cellHeight});
    // Named by its item: drivers and the device shell pick a row by its text.
    cell->setIdentifier(item);
    std::weak_ptr<DropDown*> handle = handle_;
    cell->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([handle, i] {
      if (auto self = handle.lock()) (*self)->userPicked(i);
    }));
    styleCell(*cell, i, item);
    if (customCellConfiguration) customCellConfiguration(i, item, *cell);
    list_->addSubview(cell);
    cells_.push_back(cell);
  }
  list_->setContentSize({width, cellHeight * static_cast<double>(dataSource_.size())});
}

void DropDown::userPicked(Index index) {
  if (index >= dataSource_.size()) return;
  const std::string item = dataSource_[index];
  auto tappedRows = cells_;  // the tap is still being handled by one of them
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
