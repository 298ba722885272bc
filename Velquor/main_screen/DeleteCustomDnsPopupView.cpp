#include "DeleteCustomDnsPopupView.h"

#include "InterfaceContent.h"

namespace velquor {

DeleteCustomDnsPopupView::DeleteCustomDnsPopupView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "DeleteCustomDnsPopupView", contentView);
}

}  // namespace velquor
