/*
 * Loads a view's nib and attaches its content view; contentView refers to the owner's own member,
 * so it is tested only after loading.
 */
#include "InterfaceContent.h"

#include "foundation/Console.h"
#include "uikit/Nib.h"

namespace velquor {

void loadInterfaceContent(ui::View& owner, const std::string& name,
                          std::shared_ptr<ui::View>& contentView) {
  ui::Nib::loadNibNamed(name, &owner);
  if (!contentView) {
    foundation::NSLog("The interface file '" + name + "' has no content view");
    contentView = std::make_shared<ui::View>();
  }
  owner.addSubview(contentView);
}

}  // namespace velquor
