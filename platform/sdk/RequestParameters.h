#pragma once

namespace sdk {

// What the app tells the consent SDK about its user when asking for an update.
struct RequestParameters {
  bool tagForUnderAgeOfConsent = false;
};

}  // namespace sdk
