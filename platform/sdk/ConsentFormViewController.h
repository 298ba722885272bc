#pragma once

#include <functional>

#include "foundation/WeakFactory.h"
#include "uikit/ViewController.h"

namespace sdk {

// The consent form's screen: a title, a short explanation and two answers. Either answer
// dismisses the form, records consent as obtained and then reports which answer it was.
class ConsentFormViewController : public ui::ViewController {
 public:
  static constexpr const char* titleText = "We value your privacy";
  static constexpr const char* messageText =
      "This app and its partners use data from this device to personalise ads and measure how "
      "they perform. You can change your choice at any time.";
  static constexpr const char* consentTitle = "Consent";
  static constexpr const char* doNotConsentTitle = "Do not consent";

  // Runs once, after the form has been dismissed.
  std::function<void(bool consented)> onAnswer;

  void loadView() override;

 private:
  void answer(bool consented);

  bool answered_ = false;

  foundation::WeakFactory<ConsentFormViewController> weak_{this};
};

}  // namespace sdk
