// The main screen on a manual-clock test device, silenced, as the benchmarks that act on it need.
#pragma once

#include <memory>

#include "foundation/Console.h"
#include "main_screen/MainViewController.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/Storyboard.h"
#include "uikit/Window.h"

namespace vbench {

struct MainScreenApp {
  vtest::TestDevice device;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<velquor::MainViewController> screen;

  MainScreenApp() {
    // The flow's console lines would drown the figures.
    foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
    velquor::resources::registerAll();
    velquor::dnsManager() = ne::TunnelProviderManager::create();
    window = std::make_shared<ui::Window>();
    screen = ui::Storyboard::named("Main")->instantiate<velquor::MainViewController>("MainVC");
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    device.advance(1);
  }
  ~MainScreenApp() {
    screen.reset();
    window.reset();
    foundation::Console::setSink({});
  }
};

}  // namespace vbench
