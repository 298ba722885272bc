#pragma once

#include <memory>
#include <string>

#include "../main_screen/MainScreenFixture.h"
#include "screens/MenuViewController.h"
#include "shell/Shell.h"

namespace menutest {

// The main screen with the menu over it, opened with its menu button; a device shell beside
// it for what the phone asks of the user (mail, photos).
class MenuTest : public mainscreen::MainScreenTest {
 protected:
  using MainScreenTest::MainScreenTest;

  void openMenu() {
    launch();
    tap("menuButton");
    device.advance(1);
    menu = std::dynamic_pointer_cast<velquor::MenuViewController>(window->topViewController());
    ASSERT_TRUE(menu);
  }

  // Runs one shell command; returns what it printed.
  std::string shellCommand(const std::string& line) {
    shell::StringOutput out;
    shell::Shell phone(out);
    phone.execute(line);
    return out.str();
  }

  std::shared_ptr<velquor::MenuViewController> menu;
};

}  // namespace menutest
