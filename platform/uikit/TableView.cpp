/*
 * Turns a data source's counts into row frames and keeps cells only for the rows that meet the
 * visible bounds. Reloading just sets a flag; the work waits for a layout pass or a query, both of
 * which go through the same loading step. That step asks for the counts, places every row, then
 * fetches the missing cells, while a plain scroll repeats only the last part. Cells that leave the
 * visible part go back to the reuse queue.
 */
#include "uikit/TableView.h"

#include <algorithm>

#include "foundation/Console.h"
#include "uikit/Nib.h"

namespace ui {

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadData();
}

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  cellQueue_.registerCell(reuseIdentifier, std::move(factory));
}

void TableView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  cellQueue_.registerNib(nibName, reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath&) {
  return cellQueue_.dequeue(reuseIdentifier);
}

void TableView::reloadData() {
  needsReload_ = true;
  setNeedsLayout();
}

void TableView::loadIfNeeded() {
  if (!needsReload_) {
    // A new width places the rows anew; a new offset only shows others.
    if (bounds().size != shownBounds_.size) return layoutCells();
    if (bounds().origin != shownBounds_.origin) showVisibleCells();
    return;
  }
  // Cleared before the data source is asked, so a reload it requests while giving its counts stays
  // pending for the next pass.
  needsReload_ = false;
  auto cells = std::move(cells_);
  // A moved-from map has no guaranteed contents, so it is emptied explicitly.
  cells_.clear();
  for (auto& [path, cell] : cells) cellQueue_.recycle(cell);
  // Paths may name other rows after a reload, so the selection is dropped.
  selected_.reset();
  counts_.clear();
  if (auto source = dataSource()) {
    // Negative counts are taken as zero; without a data source there are no sections at all.
    const int sections = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
      counts_.push_back(std::max(0, source->numberOfRowsInSection(*this, s)));
  }
  layoutCells();
}

// Rows are placed again on a reload or a new size only, so a layout pass of a long list is cheap.
void TableView::layoutSubviews() {
  loadIfNeeded();
}

void TableView::layoutCells() {
  double y = 0;
  const double width = bounds().width();
  auto d = delegate();
  frames_.assign(counts_.size(), {});
  for (int s = 0; s < static_cast<int>(counts_.size()); ++s) {
    frames_[s].reserve(static_cast<std::size_t>(counts_[s]));
    for (int r = 0; r < counts_[s]; ++r) {
      // The delegate is asked about every row, visible or not, and nullopt falls back to the
      // common height. Heights 44, 60 and 44 put the rows at 0, 44 and 104 and make the content
      // 148 high.
      const double height = d ? d->heightForRowAt(*this, {s, r}).value_or(rowHeight) : rowHeight;
      frames_[s].push_back({0, y, width, height});
      y += height;
    }
  }
  setContentSize({width, y});
  showVisibleCells();
}

void TableView::showVisibleCells() {
  // Recorded before the data source is called, so a query it makes while building a cell doesn't
  // start another pass over the same bounds.
  shownBounds_ = bounds();
  const auto visible = pathsMeeting(frames_, shownBounds_);
  // Cells scrolled out are recycled before new ones are requested, so this same pass can reuse
  // them.
  for (auto& cell : takeCellsOutside(cells_, visible)) cellQueue_.recycle(cell);
  auto source = dataSource();
  for (const auto& path : visible) {
    if (cells_.count(path) || !source) continue;
    if (auto cell = source->cellForRowAt(*this, path)) {
      // A reused cell may still carry the state of its former row, so selection is set from the
      // path.
      cell->setSelected(selected_ == path);
      cells_[path] = cell;
      addSubview(cell);
    }
  }
  // Cells that were kept are placed too, since a new width changes their frames.
  for (auto& [path, cell] : cells_) {
    const Rect f = frames_[path.section][path.row()];
    cell->setFrame(f);
    cell->contentView()->setFrame({{0, 0}, f.size});
  }
}

std::optional<Rect> TableView::rectForRowAt(const IndexPath& path) {
  loadIfNeeded();
  if (path.section < 0 || path.section >= static_cast<int>(frames_.size()) || path.row() < 0 ||
      path.row() >= static_cast<int>(frames_[path.section].size()))
    return std::nullopt;
  return frames_[path.section][path.row()];
}

int TableView::numberOfSections() {
  loadIfNeeded();
  return static_cast<int>(counts_.size());
}

int TableView::numberOfRowsInSection(int section) {
  loadIfNeeded();
  return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAt(const IndexPath& path) {
  loadIfNeeded();
  auto it = cells_.find(path);
  return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  loadIfNeeded();
  for (const auto& [path, c] : cells_)
    if (c.get() == &cell) return path;
  return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  loadIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [path, c] : cells_) out.push_back(c);
  return out;
}

// Doesn't tell the delegate. A row out of sight has no cell to mark; it gets its state when its
// cell is fetched.
void TableView::selectRow(const std::optional<IndexPath>& path, bool) {
  if (selected_)
    if (auto c = cellForRowAt(*selected_)) c->setSelected(false);
  selected_ = path;
  if (path)
    if (auto c = cellForRowAt(*path)) c->setSelected(true);
}

void TableView::deselectRow(const IndexPath& path, bool) {
  if (selected_ != path) return;
  if (auto c = cellForRowAt(path)) c->setSelected(false);
  selected_.reset();
}

void TableView::userSelectRow(const IndexPath& path) {
  if (!allowsSelection) return;
  // Keeps the table alive through the delegate calls, which may drop its last other owner.
  auto keep = shared();
  auto d = delegate();
  if (selected_ && *selected_ != path) {
    // A copy, because deselecting resets the field that the delegate call still needs. Tapping the
    // selected row again skips this block but still reports a selection.
    IndexPath previous = *selected_;
    deselectRow(previous, false);
    if (d) d->didDeselectRowAt(*this, previous);
  }
  selectRow(path, false);
  if (d) d->didSelectRowAt(*this, path);
}

}  // namespace ui
