/*
 * Shows a scrolling flow of items while holding cells only for those in view. A reload reads the
 * counts from the data source; placing then turns sizes, asked or estimated, into per-section
 * frames and a content size, and the showing step asks sizes for items coming into view, recycles
 * cells that left and fetches new ones. The counts, sizes, sections and cells are indexed by the
 * same paths, so they must change together. Most queries run a pending load first, so they answer
 * from current data.
 */
#include "uikit/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Console.h"
#include "uikit/Nib.h"

namespace ui {

CollectionView::CollectionView(Rect frame, CollectionViewFlowLayout flowLayout)
    : ScrollView(frame), layout(flowLayout) {}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadData();
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  cellQueue_.registerCell(reuseIdentifier, std::move(factory));
}

void CollectionView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  cellQueue_.registerNib(nibName, reuseIdentifier);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& reuseIdentifier, const IndexPath&) {
  return cellQueue_.dequeue(reuseIdentifier);
}

// The highlight is cleared before the cell is queued, so a touch on its old item does not show on
// the next one.
void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
  cell->setHighlighted(false);
  cellQueue_.recycle(cell);
}

// Only marks the data as stale; the data source is asked on the next layout pass or query, so
// several calls in a row cost one load.
void CollectionView::reloadData() {
  needsReload_ = true;
  setNeedsLayout();
}

void CollectionView::loadIfNeeded() {
  if (!needsReload_) {
    // A new size places the items anew; a new offset only shows others.
    if (bounds().size != shownBounds_.size) return layoutCells();
    if (bounds().origin != shownBounds_.origin) showVisibleCells();
    return;
  }
  // Cleared before the data source is called, so a query it makes back into this view does not
  // start a second load.
  needsReload_ = false;
  auto cells = std::move(cells_);
  cells_.clear();
  for (auto& [path, cell] : cells) recycle(cell);
  // Paths may mean other items after a reload, so the selection is dropped with the cells.
  selected_.clear();
  counts_.clear();
  // Without a data source the counts stay empty and the view lays out no sections; negative
  // answers are taken as 0.
  if (auto source = dataSource()) {
    const int sections = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
      counts_.push_back(std::max(0, source->numberOfItemsInSection(*this, s)));
  }
  layoutCells();
}

// The flow layout places the items again on a reload or a new size only (as the phone's layout
// keeps its attributes until invalidated), so a layout pass of a long list stays cheap.
void CollectionView::layoutSubviews() {
  loadIfNeeded();
}

Size CollectionView::itemSize(const IndexPath& path) {
  if (auto d = delegate())
    if (auto size = d->sizeForItemAt(*this, path)) return *size;
  return layout.itemSize;
}

namespace {
bool takesRoom(Size size) {
  return size.width > 0 && size.height > 0;
}

// Maps the two layout directions to x and y, so the placing code is written once for vertical and
// horizontal scrolling.
Rect placed(bool vertical, double along, double across, Size size) {
  return vertical ? Rect(across, along, size.width, size.height)
                  : Rect(along, across, size.width, size.height);
}
}  // namespace

// Items already asked have a stored frame; later ones are computed from the estimate, first into
// the room left on the last asked line, then into full lines. With 5 stored frames, room for 1 and
// 3 per line, item 9 gives j = 4 and k = 3, so it opens the second full line.
Rect CollectionView::Section::frame(int item) const {
  if (item < static_cast<int>(frames.size())) return frames[static_cast<std::size_t>(item)];
  const double stepAcross = (vertical ? estimate.width : estimate.height) + inter;
  const double stepAlong = (vertical ? estimate.height : estimate.width) + line;
  const int j = item - static_cast<int>(frames.size());
  if (j < firstLineRoom) return placed(vertical, along, across + j * stepAcross, estimate);
  const int k = j - firstLineRoom;
  return placed(vertical, firstFullLine + (k / perLine) * stepAlong,
                startAcross + (k % perLine) * stepAcross, estimate);
}

// Gives the position where the section's last line ends, before the trailing inset. With 10
// estimated items, room for 1 and 3 per line, (10 - 1 - 1) / 3 = 2, so two whole line steps and
// one more line depth follow the first full line.
double CollectionView::Section::end() const {
  const int estimated = count - static_cast<int>(frames.size());
  const double depth = vertical ? estimate.height : estimate.width;
  if (estimated <= 0) return along + lineDepth;
  if (estimated <= firstLineRoom) return along + std::max(lineDepth, depth);
  return firstFullLine + ((estimated - firstLineRoom - 1) / perLine) * (depth + line) + depth;
}

void CollectionView::Section::itemsMeeting(int section, const Rect& shown,
                                           std::vector<IndexPath>& out) const {
  const int asked = static_cast<int>(frames.size());
  for (int i = 0; i < asked; ++i)
    if (frames[static_cast<std::size_t>(i)].intersects(shown)) out.push_back({section, i});
  for (int i = asked; i < std::min(count, asked + firstLineRoom); ++i)
    if (frame(i).intersects(shown)) out.push_back({section, i});
  const int first = asked + firstLineRoom;
  // This also leaves before the division below when every item has been asked, the one case in
  // which the estimate may take no room.
  if (first >= count) return;
  // Only the full lines that reach into the shown part are looked at.
  const double depth = vertical ? estimate.height : estimate.width;
  const double from = vertical ? shown.minY() : shown.minX();
  const int skipped =
      static_cast<int>(std::max(0.0, std::floor((from - firstFullLine - depth) / (depth + line))));
  for (int i = first + std::max(0, skipped - 1) * perLine; i < count; ++i) {
    const Rect f = frame(i);
    // Estimated lines only move forward, so the first item starting past the view ends the search.
    if ((vertical ? f.minY() : f.minX()) >= (vertical ? shown.maxY() : shown.maxX())) break;
    if (f.intersects(shown)) out.push_back({section, i});
  }
}

void CollectionView::layoutCells() {
  // Forgets the sizes asked so far, because a reload, a deletion or a new view size can change
  // what each item should measure. Placing alone keeps them, which the showing step relies on.
  sizes_.assign(counts_.size(), {});
  placeItems();
  showVisibleCells();
}

// Rebuilds the sections from the counts and the sizes known so far, asking for more sizes only
// where estimating is not possible. It runs again each time more sizes become known, so it must
// not clear them.
void CollectionView::placeItems() {
  sections_.assign(counts_.size(), {});
  sizes_.resize(counts_.size());
  const bool vertical = layout.scrollDirection == ScrollDirection::vertical;
  const double extent = vertical ? bounds().width() : bounds().height();
  const bool estimating = takesRoom(layout.estimatedItemSize);
  double along = 0;  // position along the scroll direction
  auto d = delegate();
  for (int s = 0; s < static_cast<int>(counts_.size()); ++s) {
    Section& section = sections_[static_cast<std::size_t>(s)];
    auto& sizes = sizes_[static_cast<std::size_t>(s)];
    EdgeInsets inset = layout.sectionInset;
    section.line = layout.minimumLineSpacing;
    section.inter = layout.minimumInteritemSpacing;
    if (d) {
      inset = d->insetForSectionAt(*this, s).value_or(inset);
      section.line = d->minimumLineSpacingForSectionAt(*this, s).value_or(section.line);
      section.inter = d->minimumInteritemSpacingForSectionAt(*this, s).value_or(section.inter);
    }
    section.count = counts_[static_cast<std::size_t>(s)];
    section.vertical = vertical;
    section.startAcross = vertical ? inset.left : inset.top;
    section.endAcross = extent - (vertical ? inset.right : inset.bottom);
    // The last asked size predicts the rest better than the layout's general estimate, which
    // serves only until a first size is known.
    section.estimate = sizes.empty() ? layout.estimatedItemSize : sizes.back();
    const double stepAcross =
        (vertical ? section.estimate.width : section.estimate.height) + section.inter;
    const double stepAlong =
        (vertical ? section.estimate.height : section.estimate.width) + section.line;
    // Arithmetic needs items that take room; a section whose items may not is asked whole.
    if (!estimating || !takesRoom(section.estimate) || stepAcross <= 0 || stepAlong <= 0)
      while (static_cast<int>(sizes.size()) < section.count)
        sizes.push_back(itemSize({s, static_cast<int>(sizes.size())}));
    along += vertical ? inset.top : inset.left;
    double across = section.startAcross, lineDepth = 0;
    section.frames.reserve(sizes.size());
    for (const Size& size : sizes) {
      const double sizeAcross = vertical ? size.width : size.height;
      const double sizeAlong = vertical ? size.height : size.width;
      // The first condition keeps an item wider than the line from wrapping forever: it stays
      // alone at the line's start and overflows.
      if (across > section.startAcross && across + sizeAcross > section.endAcross) {
        along += lineDepth + section.line;
        across = section.startAcross;
        lineDepth = 0;
      }
      section.frames.push_back(placed(vertical, along, across, size));
      across += sizeAcross + section.inter;
      lineDepth = std::max(lineDepth, sizeAlong);
    }
    section.along = along;
    section.across = across;
    section.lineDepth = lineDepth;
    if (section.count > static_cast<int>(sizes.size())) {
      const double sizeAcross = vertical ? section.estimate.width : section.estimate.height;
      // Counts the items that fit from a position, with no spacing after the last. For a line
      // ending at 320, items 100 wide and 10 apart from 0 give floor(220 / 110) + 1 = 3.
      const auto fitting = [&](double from) {
        return static_cast<int>(std::floor((section.endAcross - sizeAcross - from) / stepAcross)) +
               1;
      };
      const bool lineBusy = across > section.startAcross;
      section.firstLineRoom = lineBusy ? std::max(0, fitting(across)) : 0;
      // At least 1, as frame() and end() divide by it, even when the item is wider than the line.
      section.perLine = std::max(1, fitting(section.startAcross));
      // A started line is as deep as its deepest asked item, or as the estimate if estimated items
      // will join it. When no line has been started, the full lines begin right here.
      section.firstFullLine =
          lineBusy ? along +
                         std::max(lineDepth,
                                  section.firstLineRoom > 0 ? stepAlong - section.line : 0.0) +
                         section.line
                   : along;
    }
    // The next section starts where this one ends, so a size learnt in one section moves all the
    // sections after it.
    along = section.end() + (vertical ? inset.bottom : inset.right);
  }
  setContentSize(vertical ? Size{bounds().width(), along} : Size{along, bounds().height()});
}

std::vector<IndexPath> CollectionView::itemsInView() const {
  std::vector<IndexPath> paths;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
    sections_[static_cast<std::size_t>(s)].itemsMeeting(s, bounds(), paths);
  return paths;
}

void CollectionView::showVisibleCells() {
  shownBounds_ = bounds();
  auto visible = itemsInView();
  // Items that come into view are asked their sizes (with every item before them in their
  // section), and the items are placed again until what is in view has been asked.
  for (bool asked = true; asked;) {
    asked = false;
    for (const auto& path : visible) {
      auto& sizes = sizes_[static_cast<std::size_t>(path.section)];
      while (static_cast<int>(sizes.size()) <= path.item) {
        sizes.push_back(itemSize({path.section, static_cast<int>(sizes.size())}));
        asked = true;
      }
    }
    if (asked) {
      placeItems();
      visible = itemsInView();
    }
  }
  // Recycled before new cells are requested, so the data source can get these back when it
  // dequeues.
  for (auto& cell : takeCellsOutside(cells_, visible)) recycle(cell);
  auto source = dataSource();
  for (const auto& path : visible) {
    if (cells_.count(path) || !source) continue;
    if (auto cell = source->cellForItemAt(*this, path)) {
      // Set both ways, because a reused cell may still carry the selection of its former item.
      cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end());
      cells_[path] = cell;
      addSubview(cell);
    }
  }
  // Covers the cells that were already shown too, since placing again may have moved them.
  for (auto& [path, cell] : cells_) {
    const Rect f = sections_[static_cast<std::size_t>(path.section)].frame(path.item);
    cell->setFrame(f);
    cell->contentView()->setFrame(Rect({0, 0}, f.size));
  }
}

// Expects the data source to have dropped the items already. Its counts are compared with the old
// ones less the deletions, and a mismatch or a path out of range leads to a reload, which loses
// the selection.
void CollectionView::deleteItems(const std::vector<IndexPath>& paths) {
  // The pending reload will read the new counts anyway, and the ones held here are stale.
  if (needsReload_) return setNeedsLayout();
  auto source = dataSource();
  std::vector<int> expected = counts_;
  bool valid = source != nullptr;
  for (const auto& p : paths) {
    if (p.section < 0 || p.section >= static_cast<int>(counts_.size()) || p.item < 0 ||
        p.item >= counts_[p.section]) {
      valid = false;
    } else {
      --expected[p.section];
    }
  }
  if (valid) valid = source->numberOfSections(*this) == static_cast<int>(counts_.size());
  for (int s = 0; valid && s < static_cast<int>(expected.size()); ++s)
    valid = source->numberOfItemsInSection(*this, s) == expected[s];
  if (!valid) {
    foundation::NSLog("invalid item deletion: the data source does not match; reloading");
    return reloadData();
  }
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
  std::vector<IndexPath> selection;
  // Gives an item's path after the deletion, or nothing if it was deleted itself. Deleting items 1
  // and 3 turns item 4 into item 2; other sections keep their paths.
  auto shifted = [&](IndexPath p) -> std::optional<IndexPath> {
    int before = 0;
    for (const auto& gone : paths) {
      if (gone.section != p.section) continue;
      if (gone.item == p.item) return std::nullopt;
      if (gone.item < p.item) ++before;
    }
    return IndexPath{p.section, p.item - before};
  };
  // Surviving cells keep their content and only change path, so the data source is not asked for
  // them again. They go into a new map because shifted paths could collide with old ones.
  for (auto& [path, cell] : cells_) {
    if (auto to = shifted(path))
      moved[*to] = cell;
    else
      recycle(cell);
  }
  for (const auto& p : selected_)
    if (auto to = shifted(p)) selection.push_back(*to);
  cells_ = std::move(moved);
  selected_ = std::move(selection);
  counts_ = expected;
  layoutCells();
  setNeedsLayout();
}

void CollectionView::insertItems(const std::vector<IndexPath>& paths) {
  // Inserting is rare for the screens; a reload gives the same final state.
  (void)paths;
  reloadData();
  loadIfNeeded();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& paths) {
  loadIfNeeded();
  auto source = dataSource();
  if (!source) return;
  for (const auto& path : paths) {
    auto it = cells_.find(path);
    // Items without a cell need no work here; they get fresh content when they come into view.
    if (it == cells_.end()) continue;
    // Read before recycling, so the replacement cell can take over the selection.
    const bool wasSelected = it->second->isSelected();
    recycle(it->second);
    cells_.erase(it);
    if (auto cell = source->cellForItemAt(*this, path)) {
      cell->setSelected(wasSelected);
      cells_[path] = cell;
      addSubview(cell);
    }
  }
  // Sizes are asked again, as new content may need a different one.
  layoutCells();
}

int CollectionView::numberOfSections() {
  loadIfNeeded();
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  loadIfNeeded();
  return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
}

// Answers null for an item that exists but is out of view, since only items in view have cells.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAt(const IndexPath& path) {
  loadIfNeeded();
  auto it = cells_.find(path);
  return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  loadIfNeeded();
  for (const auto& [path, c] : cells_)
    if (c.get() == &cell) return path;
  return std::nullopt;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  loadIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (const auto& [path, c] : cells_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  loadIfNeeded();
  std::vector<IndexPath> out;
  for (const auto& [path, c] : cells_) out.push_back(path);
  return out;
}

// Works for items out of view as well, but an item whose size has not been asked gets an estimated
// frame, which may shift once it is shown.
std::optional<Rect> CollectionView::frameForItemAt(const IndexPath& path) {
  loadIfNeeded();
  if (path.section < 0 || path.section >= static_cast<int>(sections_.size()) || path.item < 0 ||
      path.item >= sections_[static_cast<std::size_t>(path.section)].count)
    return std::nullopt;
  return sections_[static_cast<std::size_t>(path.section)].frame(path.item);
}

void CollectionView::selectItem(const std::optional<IndexPath>& path, bool animated,
                                ScrollPosition position) {
  // A reload still pending would clear the selection later, so it runs before the new one is
  // recorded.
  loadIfNeeded();
  if (!path || !allowsMultipleSelection) {
    for (const auto& p : selected_)
      if (auto c = cellForItemAt(p)) c->setSelected(false);
    selected_.clear();
  }
  if (!path) return;
  // Keeps each path in the selection once, so removing it on deselection is complete.
  if (std::find(selected_.begin(), selected_.end(), *path) == selected_.end())
    selected_.push_back(*path);
  if (auto c = cellForItemAt(*path)) c->setSelected(true);
  (void)animated;
  (void)position;
}

void CollectionView::deselectItem(const IndexPath& path, bool) {
  selected_.erase(std::remove(selected_.begin(), selected_.end(), path), selected_.end());
  if (auto c = cellForItemAt(path)) c->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  return selected_;
}

// The path for a user's tap: unlike selectItem, it respects allowsSelection and tells the
// delegate.
void CollectionView::userSelectItem(const IndexPath& path) {
  if (!allowsSelection) return;
  // Holds the view for the call, since a delegate hook may release its last other owner.
  auto keep = shared();
  auto d = delegate();
  if (!allowsMultipleSelection) {
    // A copy, because deselecting erases from the list being walked.
    auto previous = selected_;
    for (const auto& p : previous) {
      if (p == path) continue;
      deselectItem(p, false);
      if (d) d->didDeselectItemAt(*this, p);
    }
  }
  selectItem(path, false);
  if (d) d->didSelectItemAt(*this, path);
}

void CollectionView::scrollToItem(const IndexPath& path, ScrollPosition position, bool animated) {
  auto frame = frameForItemAt(path);
  if (!frame) {
    foundation::NSLog("attempt to scroll to an item that does not exist; ignored");
    return;
  }
  const Point max = maximumContentOffset();
  Point offset = contentOffset();
  const Rect b = bounds();
  // Each position changes one axis and leaves the other at the current offset.
  switch (position) {
    case ScrollPosition::top:
      offset.y = frame->minY() - contentInset.top;
      break;
    case ScrollPosition::centeredVertically:
      offset.y = frame->center().y - b.height() / 2;
      break;
    case ScrollPosition::bottom:
      offset.y = frame->maxY() - b.height();
      break;
    case ScrollPosition::left:
      offset.x = frame->minX() - contentInset.left;
      break;
    case ScrollPosition::centeredHorizontally:
      offset.x = frame->center().x - b.width() / 2;
      break;
    case ScrollPosition::right:
      offset.x = frame->maxX() - b.width();
      break;
  }
  // The upper bound is raised to the lower one when the content is smaller than the view, as
  // std::clamp needs ordered bounds. Centring an item at 30 in a view 400 high asks for -170,
  // which becomes the top inset's edge.
  offset.x = std::clamp(offset.x, -contentInset.left, std::max(-contentInset.left, max.x));
  offset.y = std::clamp(offset.y, -contentInset.top, std::max(-contentInset.top, max.y));
  setContentOffset(offset, animated);
}

}  // namespace ui
