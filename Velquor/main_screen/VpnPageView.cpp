#include "VpnPageView.h"

#include "InterfaceContent.h"

namespace velquor {

VpnPageView::VpnPageView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "VpnPageView", contentView);
}

}  // namespace velquor
