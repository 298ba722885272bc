// The interface file "AdvancedView": the advanced tab.
#include "main_screen/AdvancedView.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/PopupLayout.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

void registerAdvancedViewInterface() {
  ui::Nib::registerNib<AdvancedView>("AdvancedView", [](AdvancedView* owner) -> ui::Nib::Objects {
    const ui::Rect bounds = ui::Screen::main().bounds();
    const double top = ui::Screen::main().safeAreaInsets().top;
    auto content = ui::makeOutlet<ui::View>("contentView");
    content->setFrame(bounds);
    content->setBackgroundColor(ui::Color::white());
    content->addSubview(popupTitle("advancedTitleLabel", "Advanced", bounds.width(), top + 14));
    if (owner) owner->contentView = content;
    return {content};
  });
}

}  // namespace velquor::resources
