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
  if (!needsReload_) return;
  needsReload_ = false;
  auto cells = std::move(cells_);
  cells_.clear();
  for (auto& [path, cell] : cells) cellQueue_.recycle(cell);
  selected_.reset();
  counts_.clear();
  if (auto source = dataSource()) {
    const int sections = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
      counts_.push_back(std::max(0, source->numberOfRowsInSection(*this, s)));
    for (int s = 0; s < sections; ++s) {
      for (int r = 0; r < counts_[s]; ++r) {
        if (auto cell = source->cellForRowAt(*this, {s, r})) {
          cells_[{s, r}] = cell;
          addSubview(cell);
        }
      }
    }
  }
  layoutCells();
}

void TableView::layoutSubviews() {
  loadIfNeeded();
  layoutCells();
}

void TableView::layoutCells() {
  double y = 0;
  auto d = delegate();
  for (auto& [path, cell] : cells_) {
    double height = rowHeight;
    if (d) height = d->heightForRowAt(*this, path).value_or(height);
    cell->setFrame({0, y, bounds().width(), height});
    cell->contentView()->setFrame({0, 0, bounds().width(), height});
    y += height;
  }
  setContentSize({bounds().width(), y});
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
  auto keep = shared();
  auto d = delegate();
  if (selected_ && *selected_ != path) {
    IndexPath previous = *selected_;
    deselectRow(previous, false);
    if (d) d->didDeselectRowAt(*this, previous);
  }
  selectRow(path, false);
  if (d) d->didSelectRowAt(*this, path);
}

}  // namespace ui
