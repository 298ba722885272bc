/*
 * Checks a typed access code against the one built into the app and opens the test screen on a
 * match. viewDidLoad connects the field, the background tap and the button; loginButtonPressed
 * does the comparison. A wrong code leaves the screen open with a red warning.
 */
#include "AdminLoginViewController.h"

#include "uikit/Storyboard.h"
#include "uikit/TapGestureRecognizer.h"
#include "velquor/BuildSettings.h"

namespace velquor {

AdminLoginViewController::AdminLoginViewController() : loginKey(std::string(build::kAdminCode)) {}

void AdminLoginViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (warningLabel) warningLabel->setText("");
  // Needs the screen to be owned by a shared_ptr already, so this cannot move to the constructor.
  auto self = std::static_pointer_cast<AdminLoginViewController>(shared_from_this());
  if (passwordTextField)
    passwordTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
  // A touch on the screen outside its controls reaches the screen, as touchesBegan does.
  view()->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      weak_.bind(&AdminLoginViewController::touchesBegan)));
  if (loginButton)
    loginButton->addTarget(weak_.bind(&AdminLoginViewController::loginButtonPressed),
                           ui::ControlEvents::touchUpInside);
}

bool AdminLoginViewController::textFieldShouldReturn(ui::TextField& field) {
  return field.resignFirstResponder();
}

void AdminLoginViewController::touchesBegan() {
  view()->endEditing(true);
}

void AdminLoginViewController::loginButtonPressed() {
  // A missing field counts as an empty code.
  const std::string typed = passwordTextField ? passwordTextField->text() : std::string();
  if (foundation::equalsInConstantTime(loginKey, typed)) {
    // Cleared before the next screen opens, so the code is not left in the field on return.
    passwordTextField->setText("");
    auto storyboard = ui::Storyboard::named("Main");
    auto test = storyboard ? storyboard->instantiateViewController("TestComponentsVC") : nullptr;
    // Without the storyboard or its scene the press ends here, with no warning because the code
    // was right.
    if (!test) return;
    test->modalPresentationStyle = ui::ModalPresentationStyle::popover;
    present(test, true);
    return;
  }
  if (warningLabel) {
    warningLabel->setTextColor(ui::Color::systemRed());
    warningLabel->setText(kWrongPassword);
  }
}

}  // namespace velquor
