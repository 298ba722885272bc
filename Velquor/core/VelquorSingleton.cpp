/*
 * Hands out the process-wide state object that foundation::processShared holds.
 */
#include "VelquorSingleton.h"

#include "foundation/AppProcess.h"

namespace velquor {

VelquorSingleton& VelquorSingleton::shared() {
  return foundation::processShared<VelquorSingleton>();
}

}  // namespace velquor
