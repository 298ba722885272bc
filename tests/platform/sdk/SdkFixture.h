#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testing/TestDevice.h"
#include "uikit/Nib.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace sdktest {

// A booted test device whose key window shows a plain root screen.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    ui::Nib::reset();
    window = std::make_shared<ui::Window>();
    root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    device.advance(0);
  }
  ~WindowTest() override {
    window.reset();
    ui::Nib::reset();
  }

  vtest::TestDevice device;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ViewController> root;
};

}  // namespace sdktest
