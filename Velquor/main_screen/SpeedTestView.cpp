#include "SpeedTestView.h"

#include "InterfaceContent.h"

namespace velquor {

SpeedTestView::SpeedTestView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "SpeedTestView", contentView);
}

}  // namespace velquor
