// The interface file "CustomDropDownCell": one row of the resolver list.
#include "main_screen/CustomDropDownCell.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "uikit/Nib.h"

namespace velquor::resources {

void registerCustomDropDownCellInterface() {
  // The owner is ignored: the label is connected to the cell itself, and the cell is what gets
  // returned.
  ui::Nib::registerNib("CustomDropDownCell", [](ui::Responder*) -> ui::Nib::Objects {
    auto cell = std::make_shared<CustomDropDownCell>(ui::Rect{0, 0, 335, 44});
    auto option = ui::makeOutlet<ui::Label>("optionLabel");
    option->setFrame({16, 0, 303, 44});
    // A label the cell already holds is taken out first; otherwise two would lie on top of each
    // other.
    if (cell->optionLabel) cell->optionLabel->removeFromSuperview();
    cell->optionLabel = option;
    cell->contentView()->addSubview(option);
    return {cell};
  });
}

}  // namespace velquor::resources
