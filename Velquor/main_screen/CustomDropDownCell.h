#pragma once

#include "sdk/DropDownCell.h"

namespace velquor {

// A row of the resolver list; its layout comes from the interface file "CustomDropDownCell".
class CustomDropDownCell : public sdk::DropDownCell {
 public:
  using sdk::DropDownCell::DropDownCell;
};

}  // namespace velquor
