#include "AdvancedView.h"

#include "InterfaceContent.h"

namespace velquor {

AdvancedView::AdvancedView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "AdvancedView", contentView);
}

}  // namespace velquor
