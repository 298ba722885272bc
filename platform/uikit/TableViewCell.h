/*
 * Defines a table row as a view with a content view and a label, plus the selection state and
 * reuse identifier that the table and its queue work with.
 */
#pragma once

#include <memory>
#include <string>

#include "uikit/Label.h"
#include "uikit/View.h"

namespace ui {

template <typename>
class ReusableCellQueue;

// The last value is spelled defaultStyle because default is a C++ keyword.
enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };
enum class TableViewCellAccessoryType {
  none,
  disclosureIndicator,
  detailDisclosureButton,
  checkmark
};

// A row of a table view: the plain cell shows `textLabel`; interface files fill `contentView`.
class TableViewCell : public View {
 public:
  explicit TableViewCell(Rect frame = {});

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::defaultStyle;
  TableViewCellAccessoryType accessoryType = TableViewCellAccessoryType::none;
  bool isSelected() const { return selected_; }
  // An override should call this one, or isSelected() keeps its old answer.
  virtual void setSelected(bool selected) { selected_ = selected; }
  virtual void prepareForReuse() {}

 private:
  // The reuse identifier has no public setter, so only the cell itself and these friends can write
  // it.
  friend class TableView;
  template <typename>
  friend class ReusableCellQueue;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::string reuseIdentifier_;
  bool selected_ = false;
};

}  // namespace ui
