/*
 * Loads a consent form and shows it once over a given controller. load settles its outcome during
 * the call, from the device's failure setting and the form status, and delivers it after the
 * answer delay. The status comes from ConsentInformation, so an update has to finish before a load
 * can succeed. present puts up the form's screen, and its own failures are posted to the main run
 * loop so that the caller is never called back from inside the call.
 */
#include "sdk/ConsentForm.h"

#include <algorithm>

#include "foundation/RunLoop.h"
#include "sdk/ConsentFormViewController.h"
#include "sdk/ConsentInformation.h"

namespace sdk {

namespace {

foundation::Error consentError(long code, std::string text) {
  return {ConsentInformation::errorDomain, code, std::move(text)};
}

}  // namespace

void ConsentForm::load(LoadCompletion completion) {
  auto& info = ConsentInformation::shared();
  info.noteFormLoad();
  // A copy, taken now: changing the configuration during the delay affects neither the outcome nor
  // the delay of this load.
  const auto settings = ConsentInformation::configuration();
  std::shared_ptr<ConsentForm> form;
  foundation::OptionalError error;
  // The order decides which error is reported. The configured failure comes first, so it shows
  // even when no update has been made.
  if (settings.failure == ConsentFailure::load) {
    error = consentError(ConsentInformation::formLoadFailed,
                         "The consent form could not be loaded: the device is set to fail "
                         "consent form loads.");
  } else if (info.formStatus() == FormStatus::unknown) {
    error = consentError(ConsentInformation::notUpdated,
                         "The consent form cannot be loaded before the consent information has "
                         "been updated.");
  } else if (info.formStatus() == FormStatus::unavailable) {
    error = consentError(ConsentInformation::formUnavailable,
                         "No consent form is available for this app.");
  } else {
    form = std::make_shared<ConsentForm>();
  }
  foundation::RunLoop::main().asyncAfter(std::max(0.0, settings.answerDelay),
                                         [form, error, completion = std::move(completion)] {
                                           if (completion) completion(form, error);
                                         });
}

void ConsentForm::present(const std::shared_ptr<ui::ViewController>& controller,
                          std::function<void(foundation::OptionalError error)> completion) {
  // fail refers to completion by reference, but the posted task copies it because that task runs
  // after present has returned.
  auto fail = [&completion](long code, const std::string& text) {
    foundation::RunLoop::main().async([completion, error = consentError(code, text)] {
      if (completion) completion(error);
    });
  };
  if (presented_) {
    fail(ConsentInformation::formAlreadyUsed,
         "This consent form has already been shown; load a new one.");
    return;
  }
  if (!controller) {
    fail(ConsentInformation::presentationFailed,
         "The consent form could not be presented: no view controller was given.");
    return;
  }
  auto screen = std::make_shared<ConsentFormViewController>();
  screen->modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
  // The answer itself is dropped here, as refusing also counts as a form shown successfully. The
  // screen has recorded the choice by then.
  screen->onAnswer = [completion](bool) {
    if (completion) completion(std::nullopt);
  };
  controller->present(screen, true);
  // Success is read from the screen itself, by whether it now has a presenter.
  if (!screen->presentingViewController()) {
    // The toolkit refused (logged): the presenter is off screen or already presenting.
    fail(ConsentInformation::presentationFailed,
         "The consent form could not be presented: the view controller is not in a window or "
         "is already presenting another screen.");
    return;
  }
  // Set only once the screen is up, so a refused attempt leaves the form usable for another try.
  presented_ = true;
  ConsentInformation::shared().notePresentation();
}

}  // namespace sdk
