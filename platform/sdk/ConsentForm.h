#pragma once

#include <functional>
#include <memory>

#include "foundation/Error.h"

namespace ui {
class ViewController;
}

namespace sdk {

// A consent form, loaded after the consent information says one is available. It is shown
// once; the user answers it with "Consent" or "Do not consent".
class ConsentForm {
 public:
  using LoadCompletion =
      std::function<void(std::shared_ptr<ConsentForm> form, foundation::OptionalError error)>;

  // Answered later on the main run loop: a form, or an error when the information was not
  // updated, no form is available or the device is set to fail loads.
  static void load(LoadCompletion completion);

  // Presents the form over `controller`; the completion runs once the user has answered and
  // the form is gone, or with an error when it cannot be shown. Never inside the call.
  void present(const std::shared_ptr<ui::ViewController>& controller,
               std::function<void(foundation::OptionalError error)> completion);

 private:
  bool presented_ = false;
};

}  // namespace sdk
