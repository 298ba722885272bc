/*
 * Drives a shell with scripts against a simulated device and compares its printed text, the taps
 * and resets counted by the button actions, and the device clock. The fixture builds the screen
 * first; a test that needs more adds a view, a command or a hook before its script runs.
 * runScript() puts the text in a temporary file, runs it with echo on and returns what the shell
 * has written, so an expected text holds each echoed line followed by its result. One test feeds a
 * pipe to runTerminal() instead, where echo is not turned on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScriptFile.h"
#include "foundation/AppProcess.h"
#include "sdk/Toast.h"
#include "shell/Shell.h"
#include "testing/TestDevice.h"
#include "uikit/ActivityViewController.h"
#include "uikit/AlertController.h"
#include "uikit/Application.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace {

using shelltest::ScriptFile;

// Refuses digits, as a name field would.
class NoDigits : public ui::TextFieldDelegate {
 public:
  bool textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange,
                                       const std::string& replacement) override {
    // Counts each question, refused or not: typing "ab1c" asks four times and leaves "abc".
    ++asked;
    return replacement.find_first_of("0123456789") == std::string::npos;
  }
  int asked = 0;
};

// A key window on a test device whose root screen has a button titled "Go on", a hidden button,
// a name field and a button that asks with an alert.
class ShellTest : public ::testing::Test {
 protected:
  // The member initialisers have already made the device, the window and the delegate, in that
  // order; root, start and field stay null until this body fills them.
  ShellTest() {
    root = std::make_shared<ui::ViewController>();
    auto view = root->view();
    start = ui::makeOutlet<ui::Button>("startButton");
    start->setTitle("Go on");
    start->addTarget([this] { ++taps; }, ui::ControlEvents::touchUpInside);
    auto hidden = ui::makeOutlet<ui::Button>("hiddenButton");
    hidden->setHidden(true);
    field = ui::makeOutlet<ui::TextField>("nameField");
    field->setDelegate(delegate);
    auto ask = ui::makeOutlet<ui::Button>("askButton");
    ask->addTarget([this] { presentAlert(); }, ui::ControlEvents::touchUpInside);
    for (auto v : std::vector<std::shared_ptr<ui::View>>{start, hidden, field, ask})
      view->addSubview(v);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    device.advance(0);
  }

  void presentAlert() {
    auto alert = ui::AlertController::make("Reset?", "All servers go back to the defaults.",
                                           ui::AlertControllerStyle::alert);
    // The handler runs after the alert has been dismissed, so resets lags behind the tap.
    alert->addAction(ui::AlertAction::make("Reset", ui::AlertActionStyle::destructive,
                                           [this](ui::AlertAction&) { ++resets; }));
    root->present(alert, true);
  }

  // Runs a script with its commands echoed; returns the shell's output. Keeps going past
  // refusals unless told to stop as scripts do.
  std::string runScript(const std::string& script, int* exitCode = nullptr, bool keepGoing = true) {
    shell.setEchoCommands(true);
    shell.setKeepGoing(keepGoing);
    const int code = shell.run(ScriptFile(script).file);
    if (exitCode) *exitCode = code;
    return out.str();
  }

  vtest::TestDevice device;
  vtest::CapturedConsole console;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::Button> start;
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<NoDigits> delegate = std::make_shared<NoDigits>();
  int taps = 0;
  int resets = 0;
  shell::StringOutput out;
  shell::Shell shell{out};
};

TEST_F(ShellTest, AScriptActsAsAUserAndReportsRefusalsAndBadCommandsThenGoesOn) {
  bool terminated = false;
  foundation::AppProcess::atExit([&] { terminated = true; });
  // Lets the script read the field back between the commands that change it. rest() takes the
  // whole remainder of the line as the name and gives nothing when there is none.
  shell.registerCommand("text", "text NAME", [this](shell::ShellArguments& args) {
    auto name = args.rest();
    if (!name) return false;
    out << "text of " << *name << ": \"" << field->text() << "\"\n";
    return true;
  });

  int code = -1;
  // Comments and blank lines are not echoed, so the expected text starts at the first tap. "Go on"
  // is a title and startButton a name, yet both taps reach the same button, which brings taps to
  // two; the tap after quit must not add a third.
  const std::string output = runScript(R"(# comments and blank lines do nothing

   # indented too
tap Go on
tap startButton
tap hiddenButton
tap nowhere
type nameField ab1c
text nameField
clear nameField
type nameField "  x "
text nameField
type nobody hi
type startButton hi
frobnicate now
tap
type nameField
wait soon
wait -1
wait 1 2
wait 3601
wait 1e308
wait nan
wait inf
show extra
quit
tap startButton
)",
                                       &code);
  EXPECT_EQ(output, R"(> tap Go on
tapped Go on
> tap startButton
tapped startButton
> tap hiddenButton
refused: hiddenButton is hidden
> tap nowhere
refused: no view or button named nowhere is on screen
> type nameField ab1c
typed into nameField
> text nameField
text of nameField: "abc"
> clear nameField
cleared nameField
> type nameField "  x "
typed into nameField
> text nameField
text of nameField: "  x "
> type nobody hi
refused: no view named nobody is on screen
> type startButton hi
refused: startButton is not a text input
> frobnicate now
unknown command "frobnicate" (help lists the commands)
> tap
usage: tap NAME
> type nameField
usage: type NAME TEXT
> wait soon
usage: wait SECONDS (0 to 3600)
> wait -1
usage: wait SECONDS (0 to 3600)
> wait 1 2
usage: wait SECONDS (0 to 3600)
> wait 3601
usage: wait SECONDS (0 to 3600)
> wait 1e308
usage: wait SECONDS (0 to 3600)
> wait nan
usage: wait SECONDS (0 to 3600)
> wait inf
usage: wait SECONDS (0 to 3600)
> show extra
usage: show
> quit
)");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(taps, 2);                     // nothing after quit ran
  EXPECT_EQ(delegate->asked, 4 + 1 + 4);  // each typed character, and the clearing
  EXPECT_EQ(device.loop().now(), 0);      // bad waits did not move the clock
  EXPECT_TRUE(terminated);
}

// A list shows the rows that fit; `scroll` brings the others, as a swipe would.
TEST_F(ShellTest, ScrollBringsTheRowsOfALongListIntoView) {
  // Rows are numbered 0 to 99, so "Row 99" is the last and "Row 100" does not exist.
  struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<std::string> chosen;
    int numberOfRowsInSection(ui::TableView&, int) override { return 100; }
    std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& table,
                                                    const ui::IndexPath& path) override {
      auto cell = table.dequeueReusableCell("row", path);
      cell->textLabel()->setText("Row " + std::to_string(path.row()));
      return cell;
    }
    void didSelectRowAt(ui::TableView&, const ui::IndexPath& path) override {
      chosen.push_back("Row " + std::to_string(path.row()));
    }
  };
  auto rows = std::make_shared<Rows>();
  auto table = ui::makeOutlet<ui::TableView>("serverTable");
  // Too low for a hundred rows, so "Row 99" starts out of view and its first tap is refused.
  table->setFrame({0, 200, 375, 220});
  table->registerClass<ui::TableViewCell>("row");
  table->setDataSource(rows);
  table->setDelegate(rows);
  root->view()->addSubview(table);
  device.advance(0);

  const std::string output = runScript(R"(tap Row 99
scroll serverTable bottom
tap Row 99
scroll serverTable up
scroll serverTable sideways
scroll nowhere down
scroll serverTable to Row 52
tap Row 52
scroll serverTable to Row 100
help
)");
  // The text of help is cut off before comparing, so the whole command list need not be repeated
  // here; its scroll line is checked on its own below.
  EXPECT_EQ(output.substr(0, output.find("> help")), R"(> tap Row 99
refused: no view or button named Row 99 is on screen
> scroll serverTable bottom
scrolled serverTable bottom
> tap Row 99
tapped Row 99
> scroll serverTable up
scrolled serverTable up
> scroll serverTable sideways
usage: scroll NAME down|up|top|bottom|to ITEM
> scroll nowhere down
refused: no list named nowhere is on screen
> scroll serverTable to Row 52
scrolled serverTable to Row 52
> tap Row 52
tapped Row 52
> scroll serverTable to Row 100
refused: no row named Row 100 in serverTable
)");
  EXPECT_NE(output.find("  scroll NAME down|up|top|bottom|to ITEM\n"), std::string::npos);
  EXPECT_EQ(rows->chosen, (std::vector<std::string>{"Row 99", "Row 52"}));
}

// The tap at 0 starts the alert's entrance, so the first Reset is refused; at 0.3 seconds the
// alert is up and the second is taken. Another 0.2 seconds does not finish the dismissal, so the
// handler has not run at 0.5; the last script's 0.1 seconds does finish it, and resets becomes 1.
TEST_F(ShellTest, WaitRunsTheClockSoAnAnimatedAlertCanBeAnsweredByItsActionTitle) {
  const std::string output = runScript(R"(tap askButton
tap Reset
wait 0.3
show
tap Reset
wait 0.2
)");
  // Touches are ignored while the alert comes in; once it is up, its action is a button.
  EXPECT_NE(output.find("> tap Reset\nrefused: a screen transition is in progress\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("> tap Reset\ntapped Reset\n"), std::string::npos) << output;
  // The alert is shown above the screen it covers.
  const auto alertLine = output.find("alert Optional(\"Reset?\")");
  ASSERT_NE(alertLine, std::string::npos) << output;
  EXPECT_LT(output.find("startButton Button"), alertLine);
  EXPECT_EQ(resets, 0);  // its handler waits for the dismissal
  EXPECT_NEAR(device.loop().now(), 0.5, 1e-9);

  // End of input ends the session as quit does.
  EXPECT_EQ(shell.run(ScriptFile("wait 0.1\n").file), 0);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The text in says ends with its own newline, because the test puts the stop message right behind
// it. name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct StopCase {
  const char* name;
  const char* line;
  const char* says;
};
void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class ScriptStopTest : public ShellTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScriptStopTest, AScriptStopsWithExitCodeOneAtItsFirstLineThatDoesNotSucceed) {
  int code = 0;
  // The case's line stands second, between two taps of a working button. The exact comparison
  // below leaves no room for an echo of the third line, which shows that it did not run.
  const std::string output = runScript(
      std::string("tap startButton\n") + GetParam().line + "\ntap startButton\n", &code, false);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output, std::string("> tap startButton\ntapped startButton\n> ") + GetParam().line +
                        "\n" + GetParam().says +
                        "stopped at line 2, which did not succeed (--keep-going runs the rest)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptStopTest,
    ::testing::Values(
        StopCase{"refused", "tap hiddenButton", "refused: hiddenButton is hidden\n"},
        StopCase{"unknown", "frobnicate",
                 "unknown command \"frobnicate\" (help lists the commands)\n"},
        StopCase{"misused", "wait soon", "usage: wait SECONDS (0 to 3600)\n"},
        StopCase{"waitedInVain", "wait-for nowhere 0.2",
                 "refused: nowhere cannot be tapped after 0.2 seconds: no view or button named "
                 "nowhere is on screen\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without keep-going, a refused wait-for or tap would end the script with exit code 1, so 0 shows
// that both were accepted. The final wait gives the dismissal time to end, since the handler runs
// after it.
TEST_F(ShellTest, WaitForWaitsUntilATapWouldBeTakenNotOnlyUntilTheViewShows) {
  int code = 1;
  // The alert's action is on screen while the alert still comes in; wait-for outlasts that.
  const std::string output =
      runScript("tap askButton\nwait-for Reset 5\ntap Reset\nwait 0.5\n", &code, false);
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("Reset can be tapped\n> tap Reset\ntapped Reset\n"), std::string::npos)
      << output;
  EXPECT_EQ(resets, 1);
}

TEST_F(ShellTest, WhatThePhoneDoesOutsideTheAppIsPrintedAsItHappens) {
  shell.registerCommand("act", "act", [this](shell::ShellArguments&) {
    auto& app = ui::Application::shared();
    app.openURL("https://127.0.0.1/help");
    app.openURL("no-such-app://x");  // nothing opens, nothing shows
    app.requestReview();
    sdk::Toast::show(*root->view(), "Saved", 3, sdk::ToastPosition::center, std::nullopt,
                     std::nullopt, {}, {});
    // The script has to cancel this sheet and let it leave before it taps askButton, which lies on
    // the screen underneath.
    root->present(
        std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{
            ui::ActivityItem::text("Try it"), ui::ActivityItem::url("https://127.0.0.1")}),
        false);
    return true;
  });
  runScript("act\nwait 0.5\ntap Cancel\nwait 0.5\ntap askButton\n");
  // The alert is reported before "tapped askButton", since the button's action presents it while
  // the tap is still being carried out.
  EXPECT_EQ(out.str(), R"(> act
phone: opened https://127.0.0.1/help
phone: asks for a store review
phone: toast "Saved"
phone: share sheet with "Try it" "https://127.0.0.1"
> wait 0.5
> tap Cancel
tapped Cancel
> wait 0.5
> tap askButton
phone: alert "Reset?" "All servers go back to the defaults." [Reset]
tapped askButton
)");
}

TEST_F(ShellTest, ShowPrintsTheKeyWindowAsTheDriverDescribesIt) {
  // Taken before the run and compared whole after it, so show may add nothing to the driver's
  // description but the echo.
  const std::string expected = ui::Driver::describe();
  runScript("show\n");
  EXPECT_EQ(out.str(), "> show\n" + expected);
  EXPECT_NE(expected.find("startButton Button title=\"Go on\""), std::string::npos) << expected;
  EXPECT_EQ(expected.find("hiddenButton"), std::string::npos) << expected;
}

TEST_F(ShellTest, BackgroundAndForegroundMoveTheAppThenRunTheAppsHooks) {
  std::vector<std::string> seen;
  // Read at the moment a hook runs, so the recorded words show that the app's state changed before
  // the hook was called.
  auto state = [] { return ui::Application::shared().applicationState(); };
  shell.addBackgroundHook([&] {
    seen.push_back(state() == ui::ApplicationState::background ? "hook: background" : "hook: ?");
  });
  shell.addForegroundHook([&] {
    seen.push_back(state() == ui::ApplicationState::active ? "hook: active" : "hook: ?");
  });
  // An app may replace a built-in command.
  shell.registerCommand("show", "show", [&](shell::ShellArguments&) {
    seen.push_back("app's show");
    return true;
  });

  runScript("background\nshow\nforeground\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"hook: background", "app's show", "hook: active"}));
  EXPECT_NE(out.str().find("the app is in the background\n"), std::string::npos);
}

// A line over the cap is refused once, wherever it stands, and the lines around it still run.
TEST_F(ShellTest, AnOverlongLineIsRefusedWithOneMessageAndTheRestRuns) {
  // Three times the cap, so a long remainder is left once the limit is passed; it must not be run
  // or refused again as further lines.
  const std::string huge(3 * shell::Shell::kMaxLineBytes, 'x');
  // The second long line ends with the input and not with a newline, so both ways of ending one
  // are covered. Neither is echoed: a refusal stands in the expected text where the echo would be.
  const std::string output = runScript("tap startButton\ntap " + huge + "\ntap Go on\ntap " + huge);
  EXPECT_EQ(taps, 2);
  const std::string refusal =
      "refused: a line longer than " + std::to_string(shell::Shell::kMaxLineBytes) + " bytes\n";
  EXPECT_EQ(output, "> tap startButton\ntapped startButton\n" + refusal +
                        "> tap Go on\ntapped Go on\n" + refusal);
}

// The two writes join into "tap startButton", a blank line, "wait 2" and "tap Go on". Closing the
// write end lets the reader see the end of the input; while it stays open, an empty pipe only
// means that more may come. The few bytes fit in the pipe's buffer, so writing them before anyone
// reads does not block.
TEST_F(ShellTest, TerminalInputIsReadFromTheRunLoopUntilItEnds) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Lines may arrive in pieces, and the last one without its newline.
  const std::string input = "tap start";
  const std::string more = "Button\n\nwait 2\ntap Go on";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ASSERT_EQ(::write(fds[1], more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ::close(fds[1]);

  EXPECT_EQ(shell.runTerminal(fds[0]), 0);
  ::close(fds[0]);
  EXPECT_EQ(taps, 2);
  EXPECT_NEAR(device.loop().now(), 2, 1e-9);
  // A pipe is no terminal: no prompt.
  EXPECT_EQ(out.str(), "tapped startButton\ntapped Go on\n");
}

}  // namespace
