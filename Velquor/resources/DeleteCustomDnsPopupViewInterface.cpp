// The interface file "DeleteCustomDnsPopupView": asks before a resolver entry is deleted.
#include "main_screen/DeleteCustomDnsPopupView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

void registerDeleteCustomDnsPopupViewInterface() {
  ui::Nib::registerNib<DeleteCustomDnsPopupView>(
      "DeleteCustomDnsPopupView", [](DeleteCustomDnsPopupView* owner) -> ui::Nib::Objects {
        auto popup = popupFrame(200);
        auto content = popup.background;
        popup.card->addSubview(
            popupTitle("deleteTitleLabel", "Delete DNS", popup.card->frame().width(), 20));
        if (owner) owner->contentView = content;
        return {content};
      });
}

}  // namespace velquor::resources
