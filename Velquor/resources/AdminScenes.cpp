// The storyboard scenes "AdminLoginVC" (the access code) and "TestComponentsVC" (the one test
// row). Each has a close control of its own: nothing else closes them.
#include "resources/MenuScreensLayout.h"
#include "screens/AdminLoginViewController.h"
#include "screens/TestComponentsViewController.h"
#include "uikit/Image.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"
#include "uikit/TableViewCell.h"

namespace velquor::resources {

namespace {

// Makes a button dismiss the screen it belongs to. The owner must already be held by a shared
// pointer for shared_from_this to work. The action keeps only a weak reference, since a strong one
// would tie the screen to a button inside its own view and keep both alive.
void closesItsScreen(ui::Button& button, ui::ViewController& owner) {
  std::weak_ptr<ui::Responder> weak = owner.shared_from_this();
  button.addTarget(
      [weak] {
        // The reference is held as a Responder, so it is cast back; a tap after the screen is gone
        // does nothing.
        if (auto screen = std::dynamic_pointer_cast<ui::ViewController>(weak.lock()))
          screen->dismiss(true);
      },
      ui::ControlEvents::touchUpInside);
}

std::shared_ptr<ui::View> buildAdminLoginScene(AdminLoginViewController& owner) {
  // The page title is left empty because the header label below the icon carries the heading.
  auto page = makeMenuPage("closeAdminLoginButton", "close", "adminTitleLabel", "");
  closesItsScreen(*page.closeButton, owner);
  const double width = page.width;
  owner.appIconImageView =
      ui::makeOutlet<ui::ImageView>("appIconImageView", ui::Image::named("AppIcon"));
  // The rows are stacked from contentTop: icon 0 to 80, header 90 to 120, field 140 to 184,
  // warning 190 to 230 and button 240 to 290. A taller row needs those below it moved.
  owner.appIconImageView->setFrame({(width - 80) / 2, page.contentTop, 80, 80});
  owner.headerLabel =
      menuLabel("headerLabel", {24, page.contentTop + 90, width - 48, 30}, "Admin Login", 20, true);
  owner.headerLabel->textAlignment = ui::TextAlignment::center;
  owner.passwordTextField = ui::makeOutlet<ui::TextField>(
      "passwordTextField", ui::Rect{24, page.contentTop + 140, width - 48, 44});
  owner.passwordTextField->placeholder = "Access code";
  // Masks the code while it is typed.
  owner.passwordTextField->isSecureTextEntry = true;
  // Starts empty but keeps its 40 points, so a message can appear without moving the button.
  owner.warningLabel =
      menuLabel("warningLabel", {24, page.contentTop + 190, width - 48, 40}, "", 14);
  owner.loginButton = ui::makeOutlet<CustomButton>(
      "loginButton", ui::Rect{24, page.contentTop + 240, width - 48, 50});
  owner.loginButton->setTitle("LOGIN");
  owner.loginButton->setTitleColor(ui::Color::white());
  owner.loginButton->setBackgroundColor(kMenuBlue);
  owner.loginButton->setCornerRadius(25);
  // The outlets have different types, so each is converted to a plain view pointer to fit one
  // list.
  for (const std::shared_ptr<ui::View>& v : {std::shared_ptr<ui::View>(owner.appIconImageView),
                                             std::shared_ptr<ui::View>(owner.headerLabel),
                                             std::shared_ptr<ui::View>(owner.passwordTextField),
                                             std::shared_ptr<ui::View>(owner.warningLabel),
                                             std::shared_ptr<ui::View>(owner.loginButton)})
    page.view->addSubview(v);
  return page.view;
}

std::shared_ptr<ui::View> buildTestComponentsScene(TestComponentsViewController& owner) {
  auto page =
      makeMenuPage("closeTestComponentsButton", "close", "testTitleLabel", "Test Components");
  closesItsScreen(*page.closeButton, owner);
  auto table = ui::makeOutlet<ui::TableView>("testComponentsTableView",
                                             ui::Rect{0, page.contentTop, page.width, 400});
  // Cells must be dequeued under this same identifier.
  table->registerClass<ui::TableViewCell>("testComponentCell");
  page.view->addSubview(table);
  owner.testComponentsTableView = table;
  return page.view;
}

}  // namespace

// The scene names are the keys under which the screens are instantiated, and each builder fills
// the outlets of the controller it is given.
void registerAdminScenes() {
  ui::Storyboard::registerScene<AdminLoginViewController>("Main", "AdminLoginVC",
                                                          buildAdminLoginScene);
  ui::Storyboard::registerScene<TestComponentsViewController>("Main", "TestComponentsVC",
                                                              buildTestComponentsScene);
}

}  // namespace velquor::resources
