// The shell's commands that reach the running app: opening it through links, waiting for a view.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScriptFile.h"
#include "foundation/Console.h"
#include "shell/Shell.h"
#include "testing/TestDevice.h"
#include "uikit/ApplicationHost.h"
#include "uikit/Driver.h"
#include "uikit/Nib.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace {

using shelltest::ScriptFile;

// Keeps the links it is given, and shows a "ready" label two seconds after it connects.
class LinkScene : public ui::WindowSceneDelegate {
 public:
  // The vector belongs to the test fixture and must outlive the scene; this way the links can be
  // read once the scene has taken them.
  explicit LinkScene(std::vector<std::string>& links) : links_(links) {}
  void sceneWillConnectToSession(ui::Scene&, ui::SceneSession&,
                                 const ui::SceneConnectionOptions&) override {
    window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    // The timer holds the window weakly, so it does not keep it alive; if the window is gone after
    // two seconds, lock() gives null and no label is added.
    std::weak_ptr<ui::Window> weak = window;
    foundation::RunLoop::main().asyncAfter(2, [weak] {
      if (auto w = weak.lock()) w->addSubview(ui::makeOutlet<ui::View>("ready"));
    });
  }
  void sceneOpenURLContexts(ui::Scene&, const std::vector<ui::OpenURLContext>& contexts) override {
    for (const auto& c : contexts)
      links_.push_back(c.url + " from " + c.sourceApplication.value_or("-"));
  }
  std::shared_ptr<ui::Window> window;

 private:
  std::vector<std::string>& links_;
};

class LinkApp : public ui::ApplicationDelegate {
 public:
  ui::SceneConfiguration applicationConfigurationForConnectingSceneSession(
      ui::Application&, const ui::SceneSession& session,
      const ui::SceneConnectionOptions&) override {
    return {"Default Configuration", session.role()};
  }
};

class ShellAppCommandsTest : public ::testing::Test {
 protected:
  // The destructor's body runs before the members are destroyed, so the app ends while the device
  // and the links its scene refers to still exist.
  ~ShellAppCommandsTest() override { device.terminateApp(); }
  void launch() {
    ui::ApplicationHost::shared().launch(
        std::make_shared<LinkApp>(),
        {{"Default Configuration", [this] { return std::make_shared<LinkScene>(links); }}});
  }
  // Every line, so each case's message shows.
  std::string run(const std::string& script) {
    shell.setKeepGoing(true);
    // The temporary ScriptFile lives until the end of this statement, so its file stays open for
    // the whole run and is closed right after.
    shell.run(ScriptFile(script).file);
    return out.str();
  }

  vtest::TestDevice device;
  std::vector<std::string> links;
  shell::StringOutput out;
  shell::Shell shell{out};
};

TEST_F(ShellAppCommandsTest, OpenUrlHandsTheLinksToTheRunningApp) {
  launch();
  // The quoted link keeps its space and counts as one, so the second line hands over two links
  // with the same source. The last three lines have no link, no application after --from and an
  // unclosed quote; they give the usage and add nothing to links.
  EXPECT_EQ(run("open-url velquor://a\n"
                "open-url --from com.example.mail velquor://b \"velquor://c d\"\n"
                "open-url\n"
                "open-url --from\n"
                "open-url \"velquor://unclosed\n"),
            "opened the app with 1 link\n"
            "opened the app with 2 links\n"
            "usage: open-url [--from APP] URL...\n"
            "usage: open-url [--from APP] URL...\n"
            "usage: open-url [--from APP] URL...\n");
  EXPECT_EQ(links,
            (std::vector<std::string>{"velquor://a from -", "velquor://b from com.example.mail",
                                      "velquor://c d from com.example.mail"}));
}

TEST_F(ShellAppCommandsTest, OpenUrlIsRefusedWithoutARunningApp) {
  EXPECT_EQ(run("open-url velquor://a\n"), "refused: the app is not running\n");
}

TEST_F(ShellAppCommandsTest, WaitForRunsTheClockUntilTheViewShowsOrTheTimeIsUp) {
  launch();
  const double start = device.loop().now();
  // The first wait lasts one second and fails, since the label comes at two; the second starts
  // from there and needs about one more of its five. The last two times, one not a number and one
  // far above 3600, get the usage instead of a wait.
  EXPECT_EQ(run("wait-for ready 1\nwait-for ready 5\nwait-for ready x\nwait-for ready 1e308\n"),
            "refused: ready cannot be tapped after 1 seconds: no view or button named ready is "
            "on screen\n"
            "ready can be tapped\n"
            "usage: wait-for NAME SECONDS (0 to 3600)\n"
            "usage: wait-for NAME SECONDS (0 to 3600)\n");
  // Stopped soon after the view appeared at two seconds, not at the limit.
  EXPECT_LT(device.loop().now() - start, 2.2);
}

TEST_F(ShellAppCommandsTest, WaitTextReadsPrintedLinesOnceAndTheScreenAsItIs) {
  launch();
  auto& loop = foundation::RunLoop::main();
  loop.asyncAfter(1, [] { foundation::print("graded 3 servers"); });
  // The first --gone wait runs from about 2 to 2.5 seconds and is refused; the next one ends when
  // this removes the label at three.
  loop.asyncAfter(3, [] {
    if (auto ready = ui::Driver::find("ready")) ready->removeFromSuperview();
  });
  const double start = device.loop().now();
  // The line printed at one second falls inside "wait 0.6". Matching "graded 3" uses it up, so
  // "graded" is refused right after, while "ready" is found twice because the label is still on
  // screen.
  EXPECT_EQ(run("wait-text 0.5 graded\n"
                "wait 0.6\n"
                "wait-text 0 graded 3\n"
                "wait-text 0 graded\n"
                "wait-text 5 ready\n"
                "wait-text 0 ready\n"
                "wait-text 0.5 --gone ready\n"
                "wait-text 5 --gone ready\n"
                "wait-text 1\n"
                "wait-text soon ready\n"),
            "refused: \"graded\" not seen after 0.5 seconds\n"
            // Printed while another command ran: it still counts, once.
            "seen: \"graded 3\"\n"
            "refused: \"graded\" not seen after 0 seconds\n"
            "seen: \"ready\"\n"
            "seen: \"ready\"\n"
            "refused: \"ready\" still on screen after 0.5 seconds\n"
            "gone: \"ready\"\n"
            "usage: wait-text SECONDS [--gone] TEXT (0 to 3600)\n"
            "usage: wait-text SECONDS [--gone] TEXT (0 to 3600)\n");
  // Each wait stopped soon after what it waited for (the view came at 2 s and went at 3 s).
  EXPECT_LT(device.loop().now() - start, 3.2);
}

}  // namespace
