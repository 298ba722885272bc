// The interface file "CustomDnsPopupView": adds or edits a resolver entry.
#include "main_screen/CustomDnsPopupView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

void registerCustomDnsPopupViewInterface() {
  ui::Nib::registerNib<CustomDnsPopupView>(
      "CustomDnsPopupView", [](CustomDnsPopupView* owner) -> ui::Nib::Objects {
        auto popup = popupFrame(380);
        auto content = popup.background;
        popup.card->addSubview(
            popupTitle("customDnsTitleLabel", "Add Custom DNS", popup.card->frame().width(), 20));
        if (owner) owner->contentView = content;
        return {content};
      });
}

}  // namespace velquor::resources
