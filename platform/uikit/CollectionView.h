#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/CollectionViewCell.h"
#include "uikit/ReusableCellQueue.h"
#include "uikit/ScrollView.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& view) { return 1; }
  virtual int numberOfItemsInSection(CollectionView& view, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view,
                                                            const IndexPath& indexPath) = 0;
};

// Selection and the flow layout's questions; unanswered ones take the layout's own values.
class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  virtual void didSelectItemAt(CollectionView& view, const IndexPath& indexPath) {}
  virtual void didDeselectItemAt(CollectionView& view, const IndexPath& indexPath) {}
  virtual std::optional<Size> sizeForItemAt(CollectionView& view, const IndexPath& indexPath) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSectionAt(CollectionView& view, int section) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAt(CollectionView& view, int section) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAt(CollectionView& view,
                                                                    int section) {
    return std::nullopt;
  }
};

enum class ScrollDirection { vertical, horizontal };
enum class ScrollPosition { top, centeredVertically, bottom, left, centeredHorizontally, right };

// The flow layout's own values. With an `estimatedItemSize` (not empty) the layout asks an item's
// size only once the item comes into view, and places the items not asked yet arithmetically, at
// the size of the section's last item asked (the estimate before any): a long list then costs
// what its first screen costs to lay out, not what all of its items do.
struct CollectionViewFlowLayout {
  Size itemSize{50, 50};
  Size estimatedItemSize{0, 0};
  EdgeInsets sectionInset;
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  ScrollDirection scrollDirection = ScrollDirection::vertical;
};

// A list of items in sections, shown as cells that its data source dequeues by reuse identifier.
// The flow layout places every item, but only the items inside the visible part (the bounds,
// which move with the content offset) have cells: a cell scrolled away goes back to the reuse
// pool and serves the next item scrolled in, so opening a long list costs what its first screen
// costs. Cells are subviews, so drivers can find and tap them.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  explicit CollectionView(Rect frame = {}, CollectionViewFlowLayout layout = {});

  CollectionViewFlowLayout layout;
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> d) { delegate_ = std::move(d); }

  // Cell kinds by reuse identifier: a factory, a cell class, or an interface file whose first
  // top-level view is the cell.
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  template <typename Cell>
  void registerClass(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
  }
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier);
  // A reused cell (prepared for reuse) or a new one; nullptr, logged, for an unknown identifier.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                          const IndexPath& indexPath);
  template <typename Cell>
  std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(dequeueReusableCell(reuseIdentifier, indexPath));
  }

  // Asks the data source again at the next layout pass.
  void reloadData();
  // The data source has already dropped the items; their cells go, later items move up. When the
  // data source's counts do not match, everything is reloaded instead.
  void deleteItems(const std::vector<IndexPath>& indexPaths);
  void insertItems(const std::vector<IndexPath>& indexPaths);
  void reloadItems(const std::vector<IndexPath>& indexPaths);

  int numberOfSections();
  int numberOfItemsInSection(int section);
  // The item's cell while it is visible, else nullptr.
  std::shared_ptr<CollectionViewCell> cellForItemAt(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::optional<Rect> frameForItemAt(const IndexPath& indexPath);

  void selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                  ScrollPosition position = ScrollPosition::top);
  void deselectItem(const IndexPath& indexPath, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // A user's tap on an item: selects it and tells the delegate.
  void userSelectItem(const IndexPath& indexPath);

  void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated);

  void layoutSubviews() override;

 private:
  // Asks the data source again after a reload, and shows the visible items after a scroll.
  void loadIfNeeded();
  // Forgets the sizes asked, places the items anew and shows those in view.
  void layoutCells();
  void placeItems();
  void showVisibleCells();
  std::vector<IndexPath> itemsInView() const;
  void recycle(const std::shared_ptr<CollectionViewCell>& cell);
  Size itemSize(const IndexPath& indexPath);

  // One section as placed: its first items, asked for their sizes, one by one; the rest at
  // `estimate`, by arithmetic from where the first ones leave the flow. Lengths run along the
  // scroll direction, widths across it.
  struct Section {
    int count = 0;
    std::vector<Rect> frames;  // the items asked
    Size estimate;
    bool vertical = true;
    double startAcross = 0, endAcross = 0, inter = 0, line = 0;
    double along = 0, across = 0, lineDepth = 0;  // the flow after the items asked
    // Estimated items on the line the asked ones end on; per full line; the first full line.
    int firstLineRoom = 0, perLine = 1;
    double firstFullLine = 0;

    Rect frame(int item) const;
    // The end of the last item along the scroll direction.
    double end() const;
    void itemsMeeting(int section, const Rect& shown, std::vector<IndexPath>& out) const;
  };

  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  ReusableCellQueue<CollectionViewCell> cellQueue_;
  std::vector<int> counts_;  // items per section, as last asked
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;  // the visible items'
  std::vector<std::vector<Size>> sizes_;  // the sizes asked, by section, from each first item
  std::vector<Section> sections_;
  Rect shownBounds_;  // the bounds the visible cells were chosen for
  std::vector<IndexPath> selected_;
  bool needsReload_ = true;
};

}  // namespace ui
