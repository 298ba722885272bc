#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "sdk/RequestParameters.h"

namespace sdk {

enum class FormStatus { unknown, available, unavailable };
enum class ConsentStatus { unknown, required, notRequired, obtained };
enum class PrivacyOptionsRequirementStatus { unknown, required, notRequired };

// Which consent-management request fails.
enum class ConsentFailure { none, update, load };

// How the stand-in answers; the device's owner (the program's options, a test) sets it.
struct ConsentConfiguration {
  bool required = false;
  bool formAvailable = true;
  ConsentFailure failure = ConsentFailure::none;
  // Seconds from a request to its answer (0: the next turn of the main run loop).
  double answerDelay = 0;
  // What an update reports for the privacy options; none: required exactly when consent is.
  std::optional<PrivacyOptionsRequirementStatus> privacyOptions;
};

// What the app asked of the consent SDK, for tests and the device shell to read.
struct ConsentRecord {
  std::vector<RequestParameters> updateRequests;
  int formLoads = 0;
  int formPresentations = 0;
  // The user's last answer on a form: true for "Consent", false for "Do not consent".
  std::optional<bool> userConsented;
};

// The consent-management SDK's view of the user: whether consent is required, whether a form
// can be shown, and whether consent was obtained. Its configuration decides the answers; every
// completion runs later on the main run loop, never inside the call. Obtained consent is kept in a
// file of the SDK's own in the app's container, so it survives relaunches until `reset`.
class ConsentInformation {
 public:
  static constexpr const char* errorDomain = "sdk.consent";
  enum ErrorCode : long {
    updateFailed = 1,
    formLoadFailed = 2,
    formUnavailable = 3,
    notUpdated = 4,
    presentationFailed = 5,
    formAlreadyUsed = 6,
  };

  static ConsentInformation& shared();
  // Kept by the device for as long as it runs, across launches of the app.
  static ConsentConfiguration& configuration();
  ConsentInformation();
  ~ConsentInformation();

  void requestConsentInfoUpdate(const RequestParameters& parameters,
                                std::function<void(foundation::OptionalError error)> completion);
  FormStatus formStatus() const { return formStatus_; }
  ConsentStatus consentStatus() const { return consentStatus_; }
  PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const { return privacyStatus_; }
  // Ads may be requested: consent obtained or not required.
  bool canRequestAds() const;
  // Forgets everything, the kept consent included (a test and debug aid of the SDK).
  void reset();

  const ConsentRecord& record() const { return record_; }
  // Where obtained consent is kept.
  static std::string storePath();

 private:
  friend class ConsentForm;
  friend class ConsentFormViewController;

  void noteFormLoad() { ++record_.formLoads; }
  void notePresentation() { ++record_.formPresentations; }
  // The user answered a form: either answer counts as obtained, and is kept.
  void userAnswered(bool consented);
  bool hasStoredConsent() const;

  FormStatus formStatus_ = FormStatus::unknown;
  ConsentStatus consentStatus_ = ConsentStatus::unknown;
  PrivacyOptionsRequirementStatus privacyStatus_ = PrivacyOptionsRequirementStatus::unknown;
  ConsentRecord record_;
  // Answers pending when the app's process ends are dropped with it.
  foundation::WeakFactory<ConsentInformation> weak_{this};
};

}  // namespace sdk
