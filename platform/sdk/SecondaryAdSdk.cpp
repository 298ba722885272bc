/*
 * Hands out the one instance that the app process shares.
 */
#include "sdk/SecondaryAdSdk.h"

#include "foundation/AppProcess.h"

namespace sdk {

SecondaryAdSdk& SecondaryAdSdk::shared() {
  return foundation::processShared<SecondaryAdSdk>();
}

}  // namespace sdk
