#include "CustomDnsPopupView.h"

#include "InterfaceContent.h"

namespace velquor {

CustomDnsPopupView::CustomDnsPopupView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "CustomDnsPopupView", contentView);
}

}  // namespace velquor
