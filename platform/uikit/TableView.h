#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/ReusableCellQueue.h"
#include "uikit/ScrollView.h"
#include "uikit/TableViewCell.h"

namespace ui {

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView& view) { return 1; }
  virtual int numberOfRowsInSection(TableView& view, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& view,
                                                      const IndexPath& indexPath) = 0;
};

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual void didSelectRowAt(TableView& view, const IndexPath& indexPath) {}
  virtual void didDeselectRowAt(TableView& view, const IndexPath& indexPath) {}
  virtual std::optional<double> heightForRowAt(TableView& view, const IndexPath& indexPath) {
    return std::nullopt;
  }
};

enum class TableViewStyle { plain, grouped, insetGrouped };

// Rows in sections, stacked from the top. Like the collection view, only the rows inside the
// visible part have cells, reused as the list scrolls.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::plain);

  TableViewStyle style() const { return style_; }
  double rowHeight = 44;
  bool allowsSelection = true;

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> d);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> d) { delegate_ = std::move(d); }

  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  template <typename Cell>
  void registerClass(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
  }
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier);
  // nullptr (logged) for an identifier nothing is registered under.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                     const IndexPath& indexPath);
  template <typename Cell>
  std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(dequeueReusableCell(reuseIdentifier, indexPath));
  }

  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  // The row's cell while it is visible, else nullptr.
  std::shared_ptr<TableViewCell> cellForRowAt(const IndexPath& indexPath);
  std::optional<Rect> rectForRowAt(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();

  void selectRow(const std::optional<IndexPath>& indexPath, bool animated);
  void deselectRow(const IndexPath& indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // A user's tap on a row: selects it and tells the delegate.
  void userSelectRow(const IndexPath& indexPath);

  void layoutSubviews() override;

 private:
  // Asks the data source again after a reload, and shows the visible rows after a scroll.
  void loadIfNeeded();
  void layoutCells();
  void showVisibleCells();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  ReusableCellQueue<TableViewCell> cellQueue_;
  std::vector<int> counts_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;  // the visible rows'
  std::vector<std::vector<Rect>> frames_;                      // every row's, by section
  Rect shownBounds_;  // the bounds the visible cells were chosen for
  std::optional<IndexPath> selected_;
  bool needsReload_ = true;
};

}  // namespace ui
