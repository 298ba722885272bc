/*
 * Checks the app-wide state object and the network check against a simulated device. One test ends
 * the app's run to see the state return to its defaults; the other changes the device's network
 * between calls.
 */
#include <gtest/gtest.h>

#include "core/ConnectionManager.h"
#include "core/VelquorSingleton.h"
#include "testing/TestDevice.h"

using velquor::appStates;
using velquor::ConnectionManager;
using velquor::VelquorSingleton;

namespace {

TEST(AppStateTest, EachLaunchStartsIdleWithNoAdvertisement) {
  vtest::TestDevice device;
  EXPECT_EQ(VelquorSingleton::shared().appState, appStates::idle);
  EXPECT_FALSE(VelquorSingleton::shared().isAdAnyAdDisplaying);
  VelquorSingleton::shared().appState = appStates::inProcess;
  VelquorSingleton::shared().isAdAnyAdDisplaying = true;
  // Ends the run, so the values set above must not carry over into the next shared().
  device.terminateApp();
  EXPECT_EQ(VelquorSingleton::shared().appState, appStates::idle);
  EXPECT_FALSE(VelquorSingleton::shared().isAdAnyAdDisplaying);
  // Zero is inProcess, so a zero-initialised state would not read as idle.
  EXPECT_EQ(static_cast<int>(appStates::inProcess), 0);
  EXPECT_EQ(static_cast<int>(appStates::idle), 1);
}

TEST(AppStateTest, NetworkIsReachableUnlessTheDeviceHasNoRoute) {
  vtest::TestDevice device;
  const std::pair<device::NetworkState, bool> cases[] = {
      {device::NetworkState::wifi, true},
      {device::NetworkState::cellular, true},
      {device::NetworkState::down, false},
  };
  for (const auto& [state, reachable] : cases) {
    device.settings().network = state;
    EXPECT_EQ(ConnectionManager::shared().isConnectedToNetwork(), reachable);
  }
}

}  // namespace
