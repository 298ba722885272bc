/*
 * Turns the device's photo permission into a status, read when the call is made, and hands it to
 * the handler from the main run loop.
 */
#include "uikit/PhotoLibrary.h"

#include "device/Device.h"
#include "foundation/RunLoop.h"

namespace ui {

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) {
  const auto status =
      device::Device::current().settings().photoPermission == device::PhotoPermission::allow
          ? PhotoAuthorizationStatus::authorized
          : PhotoAuthorizationStatus::denied;
  foundation::RunLoop::main().async([handler = std::move(handler), status] {
    if (handler) handler(status);
  });
}

}  // namespace ui
