/*
 * Declares a cell with one weakly held label, which it recolours whenever it is laid out.
 */
#pragma once

#include <memory>

#include "uikit/CollectionViewCell.h"
#include "uikit/Label.h"

namespace velquor {

// A section title ("quickHeaderCell").
class QuickAccessHeaderCollectionViewCell : public ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  std::weak_ptr<ui::Label> headerLabel;
  void layoutSubviews() override;
};

}  // namespace velquor
