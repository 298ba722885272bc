#pragma once

#include <memory>

#include "uikit/View.h"

namespace velquor {

// Asks before one of the user's resolver entries is deleted.
class DeleteCustomDnsPopupView : public ui::View {
 public:
  explicit DeleteCustomDnsPopupView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
};

}  // namespace velquor
