#pragma once

#include <memory>
#include <string>

#include "components/StyledViews.h"
#include "foundation/Sensitive.h"
#include "foundation/WeakFactory.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/TextField.h"
#include "uikit/ViewController.h"

namespace velquor {

// The hidden admin login: the right access code opens the test screen. Made from the storyboard
// "Main" ("AdminLoginVC").
class AdminLoginViewController : public ui::ViewController, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kWrongPassword = "Wrong Password! Aren't you one of us ?";

  std::shared_ptr<ui::ImageView> appIconImageView;
  std::shared_ptr<ui::Label> headerLabel;
  std::shared_ptr<ui::Label> warningLabel;
  std::shared_ptr<ui::TextField> passwordTextField;
  std::shared_ptr<CustomButton> loginButton;

  AdminLoginViewController();
  void viewDidLoad() override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  // Ends editing: the keyboard closes.
  void touchesBegan();
  void loginButtonPressed();

 private:
  // The access code of the build; compared in constant time, shown nowhere.
  const foundation::Sensitive<std::string> loginKey;

  foundation::WeakFactory<AdminLoginViewController> weak_{this};
};

}  // namespace velquor
