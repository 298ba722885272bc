/*
 * Drives the menu with taps and shell commands on a simulated device and checks which entries
 * show, which screen ends on top and which links are opened. The tests begin with openMenu, which
 * launches the app, so consent settings that the launch must see are written before it. A tap only
 * starts a transition; device.advance then moves the clock so that the new screen can be looked up
 * as the window's top controller. Tests that loop over cases end each pass with relaunch, because
 * the next pass launches again through openMenu.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "screens/AdminLoginViewController.h"
#include "screens/CustomAcknowListViewController.h"
#include "screens/PrivacySettingsVC.h"
#include "screens/TestComponentsViewController.h"
#include "sdk/AdSdk.h"
#include "sdk/ConsentFormViewController.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Application.h"
#include "uikit/NavigationController.h"
#include "uikit/TableViewCell.h"
#include "velquor/BuildSettings.h"

namespace {

using menutest::MenuTest;
using Status = sdk::PrivacyOptionsRequirementStatus;

// A tap on the table's row that shows `text`.
void tapRow(ui::TableView& table, const std::string& text) {
  // Only cells now on screen are searched, so a row that would need scrolling counts as missing.
  // The text must match in full, and the first match is tapped and ends the search.
  for (const auto& cell : table.visibleCells()) {
    if (cell->textLabel()->text() == text) {
      EXPECT_TRUE(ui::Driver::tap(cell));
      return;
    }
  }
  // Records a failure but does not stop the calling test, so the checks after a missing row still
  // run and may fail as well.
  ADD_FAILURE() << "no row shows " << text;
}

TEST_F(MenuTest, ThePrivacyEntryShowsOnlyWhenTheConsentSdkRequiresPrivacyOptions) {
  struct Case {
    const char* name;
    std::optional<Status> privacyOptions;
    sdk::ConsentFailure failure;
    bool shown;
  };
  // The last case pairs a status that would show the entry with a failed update: the failure
  // outweighs the status and the entry stays hidden. An unknown status hides it too, so only a
  // known requirement brings it up.
  for (const auto& c :
       {Case{"required", Status::required, sdk::ConsentFailure::none, true},
        Case{"not required", Status::notRequired, sdk::ConsentFailure::none, false},
        Case{"not yet known", Status::unknown, sdk::ConsentFailure::none, false},
        Case{"update fails", Status::required, sdk::ConsentFailure::update, false}}) {
    SCOPED_TRACE(c.name);
    // The configuration is shared by the whole process and must be filled in before openMenu,
    // whose launch comes ahead of the menu reading it.
    auto& consent = sdk::ConsentInformation::configuration();
    consent.privacyOptions = c.privacyOptions;
    consent.failure = c.failure;
    openMenu();
    // The feedback and about entries must stay reachable in all four cases, whether or not the
    // privacy entry takes up its place.
    for (const char* entry : {"feedbackButton", "feedbackIcon", "aboutButton", "aboutIcon"})
      EXPECT_FALSE(ui::Driver::unreachableReason(*ui::Driver::find(entry))) << entry;
    // Button and icon are separate views, so each is checked: hiding just one would leave a lone
    // icon or an unlabelled button.
    EXPECT_EQ(menu->privacySettingsButton.lock()->isHidden(), !c.shown);
    EXPECT_EQ(menu->privacySettingsIcon.lock()->isHidden(), !c.shown);
    relaunch();
  }
}

TEST_F(MenuTest, ClosingTellsTheMainScreenThenGoes) {
  openMenu();
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  tap("closeButton");
  // Checked before the clock moves: the bar must be back as a direct result of the tap, not at the
  // end of the dismissal.
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden()) << "told before the dismissal";
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(MenuTest, AboutShowsTheVersionAndFifteenIconTapsOpenTheAdminLogin) {
  openMenu();
  // Capturing starts before anything is typed, so the log check at the end covers the wrong codes
  // as well as the right one.
  vtest::CapturedConsole console;
  tap("aboutButton");
  device.advance(1);
  // This pointer is used again after the popup closes and reopens, so the test relies on the menu
  // keeping one popup object; its tap count lives on with it.
  auto about = menu->aboutPopupView;
  ASSERT_TRUE(about);
  EXPECT_EQ(about->contentView->alpha(), 1);
  EXPECT_EQ(about->versionLabel->text(), std::string("Version\n") + velquor::build::kVersion);

  // The count carries over a closing: ten taps, a tap on the background, five more.
  for (int i = 0; i < 10; ++i) tap("velquorIcon");
  tap("popUpView");
  device.advance(1);
  // Closing takes the content view out of its parent, while the popup object itself stays.
  EXPECT_EQ(about->contentView->superview(), nullptr);
  tap("aboutIcon");
  device.advance(1);
  // Ten earlier taps and these four make fourteen, one short of the fifteen needed. The advance
  // that follows gives a login screen opened too early the time to appear.
  for (int i = 0; i < 4; ++i) tap("velquorIcon");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), menu) << "fourteen taps do nothing";
  tap("velquorIcon");
  device.advance(1);
  auto login =
      std::dynamic_pointer_cast<velquor::AdminLoginViewController>(window->topViewController());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->modalPresentationStyle, ui::ModalPresentationStyle::popover);
  EXPECT_EQ(login->warningLabel->text(), "");

  const std::string code = velquor::build::kAdminCode;
  // The lower-case copy is a wrong input only if the code has at least one capital letter;
  // otherwise it would equal the code and log in. The cast to unsigned char is needed because
  // std::tolower is undefined for negative char values.
  std::string lower = code;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Near misses: nothing at all, wrong case, a trailing space and a missing first character.
  // Together they show that the comparison is exact and that input is not trimmed.
  for (const std::string& wrong : {std::string(), lower, code + " ", code.substr(1)}) {
    // Typing follows a clear because the previous wrong text stays in the field. For the empty
    // case the cleared field is the input, and typing is skipped.
    clear("passwordTextField");
    if (!wrong.empty()) type("passwordTextField", wrong);
    tap("loginButton");
    EXPECT_EQ(login->warningLabel->text(), "Wrong Password! Aren't you one of us ?") << wrong;
    EXPECT_EQ(login->warningLabel->textColor(), ui::Color::systemRed());
    EXPECT_EQ(login->passwordTextField->text(), wrong) << "the typed text stays";
    EXPECT_EQ(window->topViewController(), login);
  }
  clear("passwordTextField");
  type("passwordTextField", code);
  tap("loginButton");
  device.advance(1);
  auto test =
      std::dynamic_pointer_cast<velquor::TestComponentsViewController>(window->topViewController());
  ASSERT_TRUE(test);
  // Success empties the field, unlike a wrong code. It is checked again after the test screen
  // closes, since the same login screen then shows once more.
  EXPECT_EQ(login->passwordTextField->text(), "");
  tapRow(*test->testComponentsTableView, velquor::build::kMediationProduct);
  EXPECT_EQ(sdk::AdSdk::shared().mediationDebuggerRequests(), 1);
  tap("closeTestComponentsButton");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), login);
  EXPECT_EQ(login->passwordTextField->text(), "");

  // The code reaches no log line, whatever was typed.
  for (const auto& lines : {console.console(), console.systemLog()})
    for (const auto& line : lines) EXPECT_EQ(line.find(code), std::string::npos) << line;
}

TEST_F(MenuTest, TheLegalLinksOpenTheMakersPages) {
  openMenu();
  tap("aboutButton");
  device.advance(1);
  tap("privacyButton");
  tap("termsButton");
  // Both taps are read from one record in tap order. The size is asserted first so that the two
  // index accesses below stay in range.
  const auto& opened = ui::Application::shared().record().openedUrls;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::string(velquor::build::kMakerSite) + "/privacy/");
  EXPECT_EQ(opened[1], std::string(velquor::build::kMakerSite) + "/terms/");
  tap("okButton");
  device.advance(1);
  EXPECT_EQ(menu->aboutPopupView->contentView->superview(), nullptr);
}

// The list names the Debian package of every library that ldd finds the program loading.
TEST_F(MenuTest, TheLicenceListNamesThePackagesOfTheLibrariesTheProgramLoads) {
  openMenu();
  tap("aboutButton");
  device.advance(1);
  tap("licensesButton");
  device.advance(1);
  auto navigation =
      std::dynamic_pointer_cast<ui::NavigationController>(window->topViewController());
  ASSERT_TRUE(navigation);
  auto list = std::dynamic_pointer_cast<velquor::CustomAcknowListViewController>(
      navigation->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->navigationItem().title, "Open Source Licenses");
  ASSERT_FALSE(list->acknowledgements.empty()) << "the program's link step writes the list";

  // Collects the library paths from ldd and asks dpkg-query who owns them. Each path is asked
  // under four spellings, since the package database may list /usr/lib/x where the loader reports
  // /lib/x; names maps each spelling back to its path. From an owner line such as "libc6:amd64:
  // /usr/lib/x" the split at ": " gives libc6:amd64, and the cut at the colon gives libc6. The
  // assert fails the script if a path has no owner.
  const auto expected = vtest::runPython(R"PY(
import subprocess, sys, os
names = {}
for line in subprocess.run(['ldd', sys.argv[1]], capture_output=True, text=True).stdout.splitlines():
    path = line.split('=>')[-1].strip().split(' (')[0]
    if path.startswith('/'):
        for name in (path, os.path.realpath(path), '/usr' + path, path.replace('/usr', '', 1)):
            names[name] = path
owners = {}
r = subprocess.run(['dpkg-query', '-S'] + list(names), capture_output=True, text=True)
for line in r.stdout.splitlines():
    package, _, name = line.partition(': ')
    owners[names[name]] = package.split(':')[0].split(',')[0].strip()
assert set(owners) == set(names.values()), set(names.values()) - set(owners)
for p in sorted(set(owners.values())):
    print(p)
)PY",
                                         {VELQUOR_PROGRAM});
  ASSERT_TRUE(expected);
  std::set<std::string> titles;
  for (const auto& a : list->acknowledgements) titles.insert(a.title);
  std::istringstream packages(*expected);
  int count = 0;
  for (std::string package; std::getline(packages, package); ++count)
    EXPECT_TRUE(titles.count(package)) << package;
  // Guards against a loop that passes because the script printed nothing or next to nothing.
  EXPECT_GT(count, 3);
  // These two are asserted by name, whatever the ldd output contains.
  EXPECT_TRUE(titles.count("openvpn"));
  EXPECT_TRUE(titles.count("dnsmasq-base"));

  tapRow(*list->tableView, "libc6");
  device.advance(1);
  auto detail =
      std::dynamic_pointer_cast<sdk::AcknowViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_NE(detail->acknowledgement().text.find("Copyright"), std::string::npos);
  // The detail screen has the phone's back button, named after the list; the list has Done.
  EXPECT_FALSE(ui::Driver::findButton("Done"));
  EXPECT_NE(
      ui::Driver::describe().find("navigationBackButton Button title=\"Open Source Licenses\""),
      std::string::npos)
      << ui::Driver::describe();
  tap("navigationBackButton");
  device.advance(1);
  EXPECT_EQ(navigation->topViewController(), list);
  EXPECT_FALSE(ui::Driver::find("navigationBackButton")) << "the list is the first screen";
  tap("Done");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), menu);
}

// Privacy Settings has no close control: as on the phone, its sheet is swiped down.
TEST_F(MenuTest, ThePrivacySettingsSheetIsSwipedDownBackToTheMenu) {
  // Without this status the menu hides the privacy button and there would be nothing to tap.
  sdk::ConsentInformation::configuration().privacyOptions = Status::required;
  openMenu();
  EXPECT_NE(shellCommand("help").find("swipe-down"), std::string::npos);
  // The menu itself is not a sheet, so the command refuses and names the top screen. Later the
  // same command succeeds, which ties the outcome to how the screen is presented.
  EXPECT_EQ(shellCommand("swipe-down"), "refused: MenuVC is not shown as a sheet\n");
  tap("privacySettingsButton");
  device.advance(1);
  EXPECT_NE(ui::Driver::describe().find("navigationTitle Label text=\"Privacy Settings\""),
            std::string::npos);
  EXPECT_EQ(shellCommand("swipe-down"), "swiped down\n");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), menu);
  EXPECT_EQ(ui::Driver::describe().find("navigationTitle"), std::string::npos);
}

TEST_F(MenuTest, EditAdSettingsShowsTheConsentFormAgainWhereConsentIsRequired) {
  for (const bool required : {true, false}) {
    SCOPED_TRACE(required);
    // The launch asks nothing; what the reset finds decides.
    auto& consent = sdk::ConsentInformation::configuration();
    // Consent is not required during the launch, so no form covers the menu; privacyOptions is set
    // separately to keep the privacy button visible. The value under test is put in only once the
    // menu is open.
    consent.required = false;
    consent.privacyOptions = Status::required;
    openMenu();
    consent.required = required;
    tap("privacySettingsButton");
    device.advance(1);
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(window->topViewController());
    ASSERT_TRUE(navigation);
    auto settings =
        std::dynamic_pointer_cast<velquor::PrivacySettingsVC>(navigation->topViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->navigationItem().title, "Privacy Settings");
    EXPECT_EQ(ui::NavigationBarAppearance::shared().tintColor, ui::Color::rgb(0.129, 0.588, 0.953));
    tapRow(*settings->tableView, "Edit Ad Settings");
    device.advance(1);
    // Compares presence with the expected flag, so the pass with required false fails if a form
    // does appear.
    EXPECT_EQ(std::dynamic_pointer_cast<sdk::ConsentFormViewController>(
                  window->topViewController()) != nullptr,
              required);
    relaunch();
  }
}

}  // namespace
