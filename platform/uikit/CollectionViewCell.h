#pragma once

#include <memory>
#include <string>

#include "uikit/View.h"

namespace ui {

template <typename>
class ReusableCellQueue;

// A cell of a collection view; interface files put its content inside `contentView`.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // Called when the cell is taken from the reuse pool for another item.
  virtual void prepareForReuse() {}

 private:
  friend class CollectionView;
  template <typename>
  friend class ReusableCellQueue;
  std::shared_ptr<View> contentView_;
  std::string reuseIdentifier_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
