#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Nib.h"
#include "uikit/TableView.h"
#include "uikit/View.h"

namespace sdk {

class DropDownCell;

// A list of texts that opens under (or over) an anchor view. While shown it lies over everything
// in the anchor's window: a full-window dismiss area, and in front of it a table of the items
// whose rows on screen have cells (reused as it scrolls), each named by its item so drivers find
// it by that text. A tap on a row hides the list, selects the row and runs `selectionAction`; a
// tap elsewhere hides it and runs `cancelAction`.
class DropDown {
 public:
  enum class Direction { any, top, bottom };
  using Index = std::size_t;

  struct ShowResult {
    bool canBeDisplayed = false;
    // How much of the list does not fit; nullopt when all of it does.
    std::optional<double> offscreenHeight;
  };

  static constexpr const char* dismissAreaIdentifier = "dropDownDismissArea";
  static constexpr const char* listIdentifier = "dropDownList";

  DropDown();
  ~DropDown();
  DropDown(const DropDown&) = delete;
  DropDown& operator=(const DropDown&) = delete;

  std::weak_ptr<ui::View> anchorView;

  const std::vector<std::string>& dataSource() const { return dataSource_; }
  // A selection survives only when the same item is still at its row; the rows are rebuilt.
  void setDataSource(std::vector<std::string> items);

  // Look, applied when the rows are built (show and reload).
  double cornerRadius = 2;
  Direction direction = Direction::any;
  double shadowOpacity = 0.4;
  // Where the list starts, from the anchor's top-left corner, when it opens downwards.
  ui::Point bottomOffset;
  // Where the list ends, from the anchor's top-left corner, when it opens upwards.
  ui::Point topOffset;
  // The list keeps this far from the window's bottom edge.
  double offsetFromWindowBottom = 0;
  ui::Color textColor = ui::Color::black();
  ui::Color selectedTextColor = ui::Color::black();
  ui::Color selectionBackgroundColor = ui::Color::white(0.97, 1);
  ui::Color backgroundColor = ui::Color::white();
  ui::Font textFont = ui::Font::systemFont(15);
  double cellHeight = 44;
  // The interface file that makes each row's cell (a DropDownCell); the plain cell without it.
  std::optional<ui::Nib> cellNib;

  std::function<void(Index index, const std::string& item, DropDownCell& cell)>
      customCellConfiguration;
  std::function<void(Index index, const std::string& item)> selectionAction;
  std::function<void()> cancelAction;

  // Selection in code: runs no action. An index past the items clears the selection.
  void selectRow(std::optional<Index> index);
  std::optional<Index> indexForSelectedRow() const { return selected_; }
  std::optional<std::string> selectedItem() const;

  // Opens the list in the anchor's window. A list with no window to open in, or without room
  // for a single row, stays closed and says so.
  ShowResult show();
  void hide();
  bool isVisible() const;
  // Rebuilds the rows of an open list from the data source and the look.
  void reloadAllComponents();

  // Lets open lists keep clear of the keyboard. Apps call it once at launch; it is recorded.
  static void startListeningToKeyboard();
  static bool isListeningToKeyboard();

  // The open list's rows on screen, in order (empty while hidden).
  std::vector<std::shared_ptr<DropDownCell>> visibleCells() const;
  std::shared_ptr<ui::TableView> listView() const { return list_; }

 private:
  struct Placement {
    ui::Rect frame;
    double offscreen = 0;
  };

  class Rows;

  std::optional<Placement> place(const ui::View& anchor, const ui::View& window) const;
  void buildRows(const Placement& placement);
  std::string cellIdentifier() const;
  // The selected row as the table knows it.
  std::optional<ui::IndexPath> tableRow() const;
  std::shared_ptr<DropDownCell> makeCell() const;
  void styleCell(DropDownCell& cell, Index index, const std::string& item) const;
  void userPicked(Index index);
  void userCancelled();

  std::vector<std::string> dataSource_;
  std::optional<Index> selected_;

  std::shared_ptr<ui::View> overlay_;
  std::shared_ptr<ui::TableView> list_;
  std::shared_ptr<Rows> rows_;  // the table's data source and delegate
  // Taps reach the list through this handle, so rows outliving the list do nothing.
  std::shared_ptr<DropDown*> handle_;
};

}  // namespace sdk
