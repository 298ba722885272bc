#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppLaunch.h"
#include "app/SceneDelegate.h"
#include "core/SettingsKeys.h"
#include "core/VPNServerListViewModel.h"
#include "foundation/UserDefaults.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/ApplicationHost.h"
#include "uikit/Driver.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace launchtest {

// The main screen downloads the server list as it loads: here from a loopback port where nothing
// listens, so the request fails at once and no name is looked up.
inline constexpr const char* kNoServiceURL = "https://127.0.0.1:1/vpn/list-v2.json";

// A test device with the app's resources; `launch` starts the app as the phone does.
class LaunchTest : public ::testing::Test {
 protected:
  explicit LaunchTest(device::DeviceSettings settings = vtest::TestDevice::defaultSettings())
      : device(std::move(settings)) {
    velquor::VPNServerListViewModel::setListURL(kNoServiceURL);
    velquor::resources::registerAll();
  }
  ~LaunchTest() override {
    device.terminateApp();
    ui::Storyboard::reset();
    ui::Nib::reset();
  }

  void launch() { velquor::launchApp(); }
  // The app's process ends and starts again on the same device data.
  void relaunch() {
    device.terminateApp();
    launch();
  }
  // What accepting consent leaves behind, for runs that start past the first one.
  void markSetUp() {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.set(velquor::Constants::isFirstRun, true);
    defaults.synchronize();
    device.terminateApp();
  }

  std::shared_ptr<ui::Window> window() { return ui::Driver::window(); }
  std::shared_ptr<ui::ViewController> root() {
    auto w = window();
    return w ? w->rootViewController() : nullptr;
  }
  std::string rootScene() {
    auto r = root();
    return r ? r->sceneIdentifier() : "(none)";
  }
  velquor::SceneDelegate& sceneDelegate() {
    auto scene = ui::ApplicationHost::shared().scene();
    return dynamic_cast<velquor::SceneDelegate&>(*scene->delegate());
  }
  // The cover as the window shows it, or nullptr when it is not on the window.
  std::shared_ptr<ui::View> shownCover() {
    auto cover = sceneDelegate().appCoverImageView;
    return cover && cover->superview() == window() ? cover : nullptr;
  }
  // Whether the view is on screen: in the window, with it and its ancestors shown.
  static bool visible(const std::string& name) {
    auto view = ui::Driver::find(name);
    if (!view || !view->window()) return false;
    for (auto v = view; v; v = v->superview())
      if (v->isHidden() || v->alpha() < 0.01) return false;
    return true;
  }
  // Whether a user could tap the view now.
  static bool reachable(const std::string& name) {
    auto view = ui::Driver::find(name);
    return view && !ui::Driver::unreachableReason(*view);
  }
  void tap(const std::string& name) {
    auto result = ui::Driver::tap(name);
    ASSERT_TRUE(result) << "tap " << name << ": " << result.refusal;
  }

  vtest::TestDevice device;
};

}  // namespace launchtest
