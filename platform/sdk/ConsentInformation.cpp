/*
 * Keeps the app's consent state: form status, consent status and privacy options requirement.
 * Construction restores an earlier answer from a small file in the app's container, and an update
 * request sets all three from the device's configuration after a delay. Answering the form writes
 * the file and reset removes it. Since a stored answer is restored at construction, canRequestAds
 * can be true before any update has run.
 */
#include "sdk/ConsentInformation.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "device/Device.h"
#include "foundation/AppProcess.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"

namespace sdk {

namespace {
// The file has to match this exactly, newline included, so changing it makes answers already
// stored count as none.
const std::string obtainedMark = "obtained\n";
}

ConsentInformation& ConsentInformation::shared() {
  return foundation::processShared<ConsentInformation>();
}

ConsentConfiguration& ConsentInformation::configuration() {
  return device::Device::current().shared<ConsentConfiguration>();
}

ConsentInformation::ConsentInformation() {
  foundation::fs::removeOrphanedTemporaries(storePath());
  if (hasStoredConsent()) consentStatus_ = ConsentStatus::obtained;
}

ConsentInformation::~ConsentInformation() = default;

std::string ConsentInformation::storePath() {
  return (std::filesystem::path(foundation::AppProcess::containerDirectory()) / "Library" /
          "ConsentInformation" / "consent-status")
      .string();
}

// A missing file, an unreadable one and one with other content all mean no stored consent.
bool ConsentInformation::hasStoredConsent() const {
  auto bytes = foundation::fs::readFile(storePath());
  return bytes && std::string(bytes->begin(), bytes->end()) == obtainedMark;
}

void ConsentInformation::requestConsentInfoUpdate(
    const RequestParameters& parameters,
    std::function<void(foundation::OptionalError error)> completion) {
  record_.updateRequests.push_back(parameters);
  // The answer is the configured one at the time of asking.
  const auto settings = configuration();
  // If the instance is gone when the delay ends, the task changes nothing and the completion is
  // not called.
  std::weak_ptr<ConsentInformation*> handle = weak_.weak();
  foundation::RunLoop::main().asyncAfter(
      std::max(0.0, settings.answerDelay), [handle, settings, completion = std::move(completion)] {
        auto self = handle.lock();
        if (!self) return;
        ConsentInformation& info = **self;
        // A failed update leaves the three statuses as they were, so consent obtained earlier
        // still allows ads.
        if (settings.failure == ConsentFailure::update) {
          if (completion)
            completion(foundation::Error{
                errorDomain, updateFailed,
                "The consent information could not be updated: the device is set to fail "
                "consent updates."});
          return;
        }
        info.formStatus_ = settings.formAvailable ? FormStatus::available : FormStatus::unavailable;
        if (settings.required) {
          // The file is read when the answer arrives, not when it was asked for, so a form
          // answered or a reset made during the delay is taken into account.
          info.consentStatus_ =
              info.hasStoredConsent() ? ConsentStatus::obtained : ConsentStatus::required;
          info.privacyStatus_ = PrivacyOptionsRequirementStatus::required;
        } else {
          info.consentStatus_ = ConsentStatus::notRequired;
          info.privacyStatus_ = PrivacyOptionsRequirementStatus::notRequired;
        }
        // Applied last so that it overrides the value derived from required. With required true
        // and privacyOptions set to notRequired, consent may still be required while the privacy
        // options are not.
        if (settings.privacyOptions) info.privacyStatus_ = *settings.privacyOptions;
        // Runs after the statuses are set, so the completion can already read the new values.
        if (completion) completion(std::nullopt);
      });
}

// Both unknown and required give false.
bool ConsentInformation::canRequestAds() const {
  return consentStatus_ == ConsentStatus::obtained || consentStatus_ == ConsentStatus::notRequired;
}

// Back to unknown, so ConsentForm::load reports notUpdated until another update has finished. The
// history in record_ is kept.
void ConsentInformation::reset() {
  (void)foundation::fs::removeFile(storePath());
  formStatus_ = FormStatus::unknown;
  consentStatus_ = ConsentStatus::unknown;
  privacyStatus_ = PrivacyOptionsRequirementStatus::unknown;
}

void ConsentInformation::userAnswered(bool consented) {
  record_.userConsented = consented;
  // Obtained means the user has answered, not that they agreed. A refusal sets the same status and
  // writes the same mark, so after a relaunch the two look alike; only record_ holds the actual
  // choice, for this run.
  consentStatus_ = ConsentStatus::obtained;
  // The folder has to exist before the file can be written. The modes limit both to the owning
  // user.
  const auto path = std::filesystem::path(storePath());
  // The answer holds for this run whatever the disk says; a failed write only asks again later.
  (void)foundation::fs::createDirectories(path.parent_path().string(), 0700);
  (void)foundation::fs::writeAtomically(
      path.string(), foundation::Data(obtainedMark.begin(), obtainedMark.end()), 0600);
}

}  // namespace sdk
