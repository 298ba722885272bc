#pragma once

#include <memory>

#include "uikit/View.h"

namespace velquor {

// Adds or edits one of the user's resolver entries.
class CustomDnsPopupView : public ui::View {
 public:
  explicit CustomDnsPopupView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
};

}  // namespace velquor
