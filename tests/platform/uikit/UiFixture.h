/*
 * Gives UI tests a common start: a test device, a key window and controllers that record their
 * lifecycle. A test calls showRoot first, which puts a root controller on screen and empties the
 * journal, so later entries come from the test's own steps. Controllers made by one fixture share
 * one journal, which keeps their calls in a single order.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TestDevice.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace uitest {

// A controller that writes each lifecycle call into a shared journal as "<name>.<call>".
class JournalController : public ui::ViewController {
 public:
  JournalController(std::string name, std::shared_ptr<std::vector<std::string>> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}

  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool) override { note("viewWillAppear"); }
  void viewDidAppear(bool) override { note("viewDidAppear"); }
  void viewWillDisappear(bool) override { note("viewWillDisappear"); }
  void viewDidDisappear(bool) override { note("viewDidDisappear"); }
  void viewDidLayoutSubviews() override { note("viewDidLayoutSubviews"); }
  void note(const std::string& call) { journal_->push_back(name_ + "." + call); }

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
};

// A booted test device with a key window on the main screen.
class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    // Reset here and again in the destructor, as this state is reached through static calls and is
    // not owned by the fixture.
    ui::Storyboard::reset();
    ui::Nib::reset();
    window = std::make_shared<ui::Window>();
  }
  ~UiTest() override {
    // Released by hand so that the window goes while the device, a member, still exists.
    window.reset();
    ui::Storyboard::reset();
    ui::Nib::reset();
  }

  std::shared_ptr<JournalController> controller(const std::string& name) {
    return std::make_shared<JournalController>(name, journal);
  }
  // Shows a root controller and lets its appearance finish.
  std::shared_ptr<JournalController> showRoot(const std::string& name = "root") {
    auto root = controller(name);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Runs the pending turn without moving time on. Clearing the journal before this would leave
    // the appearance calls in it.
    device.advance(0);
    journal->clear();
    return root;
  }

  // Declared first, so it is built before the window and destroyed after it.
  vtest::TestDevice device;
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<ui::Window> window;
};

using Journal = std::vector<std::string>;

}  // namespace uitest
