/*
 * Drives the custom DNS popup through its fields and buttons, and checks the input checks, the
 * probe of the entered resolver and what ends up in the stored lists. SetUp puts a scripted
 * resolver in place of the popup's query and open() installs a recording delegate, so a test sees
 * both which addresses were asked and what was handed to the screen. A typical test calls open(),
 * fill() and then taps OK, and moves the time on with device.advance so that queries, toast and
 * fade can finish. Two tests also need a real echo to the loopback address and skip themselves
 * where echo sockets cannot be had.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "MainScreenFixture.h"
#include "core/DnsServerPlist.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "main_screen/MainScreenColors.h"
#include "sdk/Toast.h"
#include "testing/Permissions.h"

using velquor::CustomDnsPopupView;
using velquor::DnsServer;
using velquor::DnsServerPlist;
namespace colors = velquor::colors;

namespace {

// Answers every query after `seconds`, or, without a time, fails it after the 2 s limit. As with
// the real query, dropping the handle cancels it.
struct FakeResolver {
  // Filled when a query is made, not when it is answered, so a query that is cancelled later still
  // counts here.
  std::vector<std::string> asked;
  // Serves both as the delay and as the reported time: 0.012 completes 12 ms later with the value
  // 0.012.
  std::optional<double> seconds = 0.012;
  // Goes up when a dropped query's answer falls due, not at the moment its handle is dropped.
  // Advance past the answer time before reading it.
  int cancelled = 0;

  // The returned function and the blocks it queues hold a plain pointer to this resolver, so it
  // must outlive the queries still pending on the main queue.
  CustomDnsPopupView::Query query() {
    return [this](const std::string& address,
                  CustomDnsPopupView::QueryCompletion completion) -> std::shared_ptr<void> {
      asked.push_back(address);
      auto handle = std::make_shared<int>(0);
      // The queued block holds the handle weakly. A strong pointer would keep the handle alive
      // from inside the block, and a dropped query would look as if it were still wanted.
      std::weak_ptr<int> alive = handle;
      // Copied per query, so changing `seconds` during a test affects the next query and not one
      // already under way.
      const auto answer = seconds;
      foundation::MainQueue::asyncAfter(answer.value_or(2.0), [this, alive, answer, completion] {
        if (alive.expired()) {
          ++cancelled;
        } else if (answer) {
          completion(answer, std::nullopt);
        } else {
          completion(std::nullopt,
                     foundation::Error{"kCFStreamErrorDomainNetDB", ETIMEDOUT, "timed out"});
        }
      });
      return handle;
    };
  }
};

// One save as the delegate received it. The entry is a copy and stays readable after the popup has
// been emptied.
struct Saved {
  DnsServer entry;
  bool isUpdate;
};

// Records what the popup hands the screen and lets the screen close it.
class RecordingDelegate : public velquor::CustomDnsPopupViewDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<velquor::MainViewController> screen)
      : screen_(std::move(screen)) {}
  // Copies the entry before closing, because closing resets the popup's working entry and `entry`
  // arrives by reference.
  void didSaveCustomDns(const DnsServer& entry, bool isUpdate) override {
    saved.push_back({entry, isUpdate});
    screen_->closeCustomDnsPopup();
  }
  void closeCustomDnsPopup() override {
    ++closed;
    screen_->closeCustomDnsPopup();
  }
  std::vector<Saved> saved;
  // Counts closings without a save. didSaveCustomDns closes the popup through the screen directly
  // and leaves this number alone.
  int closed = 0;

 private:
  std::shared_ptr<velquor::MainViewController> screen_;
};

// What the popup's checks let through.
struct Entry {
  // What fill() types. An empty string leaves its field untouched, and `v6` is the wanted state of
  // the IPv6 box, not a tap on it.
  std::string name;
  std::string first{};
  std::string second{};
  bool v6 = false;
  std::string v6First{};
  std::string v6Second{};
};

// Joins the launched main screen, its popup, the scripted resolver and the recording delegate. The
// helpers work through the same controls a user touches, while the checks read the popup's own
// fields.
class CustomDnsPopupTest : public mainscreen::MainScreenTest {
 protected:
  // launch() has to come first, as it provides the screen that owns the popup. The query is
  // replaced here, before a test can open the popup and start a probe.
  void SetUp() override {
    launch();
    popup = screen->customDNSPopupView;
    popup->query = resolver.query();
    delegate = std::make_shared<RecordingDelegate>(screen);
  }

  // Without an entry the popup opens in add mode, with one in update mode. The delegate is set
  // after the opening call, so the recording one stands even if opening assigns its own.
  void open(const std::optional<DnsServer>& entry = std::nullopt) {
    screen->openCustomDnsPopup(entry);
    popup->delegate = delegate;
    device.advance(0.5);
  }
  void fill(const Entry& e) {
    if (!e.name.empty()) type("nameTextField", e.name);
    if (!e.first.empty()) type("dnsV4TextField", e.first);
    if (!e.second.empty()) type("dnsV4SecondTextField", e.second);
    // A tap toggles the box, so it is tapped only when its state differs from the wanted one. This
    // comes before the IPv6 text, since those rows are hidden while the box is off.
    if (e.v6 != popup->dnsV6CheckBox.lock()->isSelected()) tap("dnsV6CheckBox");
    if (!e.v6First.empty()) type("dnsV6TextField", e.v6First);
    if (!e.v6Second.empty()) type("dnsV6SecondTextField", e.v6Second);
  }
  // The warnings shown: the field tags whose warning is visible.
  std::vector<int> warnings() {
    std::vector<int> shown;
    // The position in this array is the field's tag: 0 the name, 1 and 2 the IPv4 addresses, 3 and
    // 4 the IPv6 addresses. The case table and the `frames` array of the first test depend on the
    // same order.
    const std::shared_ptr<ui::Label> labels[] = {
        popup->nameAlertLabel.lock(), popup->dnsV4FirstAlertLabel.lock(),
        popup->dnsV4SecondAlertLabel.lock(), popup->dnsV6FirstAlertLabel.lock(),
        popup->dnsV6SecondAlertLabel.lock()};
    for (int tag = 0; tag < 5; ++tag)
      if (!labels[tag]->isHidden()) shown.push_back(tag);
    return shown;
  }
  // Taps OK and waits out the probe and the closing fade.
  void okAndWait(double seconds = 12) {
    tap("okButton");
    device.advance(seconds);
  }
  // value() makes a missing name list fail the test instead of passing as an empty one.
  std::vector<std::string> storedNames() { return DnsServerPlist::storedDnsNames().value(); }

  FakeResolver resolver;
  std::shared_ptr<CustomDnsPopupView> popup;
  std::shared_ptr<RecordingDelegate> delegate;
};

// Runs the cases in one launch on the same popup. The row with neither name nor address breaks two
// checks but expects tag 0 alone, which shows that checking stops at the first failure.
TEST_F(CustomDnsPopupTest, TheChecksRunInOrderAndTheFirstFailureIsShown) {
  struct Case {
    const char* what;
    Entry entry;
    std::vector<int> warnings;  // empty: every check passed and the probe started
    std::string nameMessage = "";
  };
  const std::vector<Case> cases{
      {"no name", {"", "1.2.3.4"}, {0}, "This field is required."},
      {"no name and no address", {"", ""}, {0}, "This field is required."},
      {"a catalogue name", {"Google DNS", "1.2.3.4"}, {0}, "This name is used by another dns."},
      {"no first address", {"Home", ""}, {1}},
      {"three parts", {"Home", "1.2.3"}, {1}},
      {"a bad second address", {"Home", "1.2.3.4", "1.2.3.999"}, {2}},
      {"an empty second address", {"Home", "1.2.3.4"}, {}},
      {"no IPv6 with the box on", {"Home", "1.2.3.4", "", true}, {3}},
      {"a bad IPv6 address", {"Home", "1.2.3.4", "", true, "2001:db8::zz"}, {3}},
      {"a bad second IPv6 address", {"Home", "1.2.3.4", "", true, "2001:db8::1", "::g"}, {4}},
      {"both IPv6 addresses", {"Home", "1.2.3.4", "", true, "2001:db8::1", "2001:db8::2"}, {}},
  };
  for (const auto& c : cases) {
    open();
    fill(c.entry);
    // Forgets the queries of earlier cases, so the size checked below belongs to this tap alone.
    resolver.asked.clear();
    // No time passes between the tap and the checks. The warnings, or the probe's first query,
    // must therefore come from the tap itself, and the second query cannot have started yet.
    tap("okButton");
    EXPECT_EQ(warnings(), c.warnings) << c.what;
    if (c.warnings.empty()) {
      // The probe asks the first IPv6 address when there is one.
      ASSERT_EQ(resolver.asked.size(), 1u) << c.what;
      EXPECT_EQ(resolver.asked[0], c.entry.v6 ? c.entry.v6First : c.entry.first) << c.what;
    } else {
      EXPECT_TRUE(resolver.asked.empty()) << c.what;
      const int tag = c.warnings[0];
      if (tag == 0) {
        EXPECT_EQ(popup->nameAlertLabel.lock()->text(), c.nameMessage) << c.what;
        EXPECT_EQ(popup->nameLabel.lock()->textColor(), colors::errorRed()) << c.what;
      }
      const std::shared_ptr<velquor::CustomView> frames[] = {
          popup->nameView.lock(), popup->dnsV4FirstView.lock(), popup->dnsV4SecondView.lock(),
          popup->dnsV6FirstView.lock(), popup->dnsV6SecondView.lock()};
      EXPECT_EQ(frames[tag]->borderColor(), colors::errorRed()) << c.what;
    }
    // Cancelling drops the probe a passing case started and empties the fields. Without it the
    // next case would inherit old text, because fill() skips empty strings.
    tap("cancelButton");
    device.advance(0.5);
  }
  EXPECT_EQ(screen->customDNSPopupView->contentView->alpha(), 0);
}

// Fifteen characters are enough for the longest dotted IPv4 address, 255.255.255.255. Each field
// is given sixteen, and the final "6" must be missing afterwards.
TEST_F(CustomDnsPopupTest, TheNameAndIPv4FieldsHoldFifteenCharactersAndIPv6AnyLength) {
  open();
  tap("dnsV6CheckBox");
  const std::string fifteen = "123456789012345";
  for (const char* field : {"nameTextField", "dnsV4TextField", "dnsV4SecondTextField"}) {
    type(field, fifteen + "6");
    EXPECT_EQ(ui::Driver::find<ui::TextField>(field)->text(), fifteen) << field;
  }
  // A fully written IPv6 address: eight groups of four digits and seven colons make 39 characters,
  // far past the limit of the other fields.
  const std::string longV6 = "2001:0db8:0000:0000:0000:ff00:0042:8329";
  type("dnsV6TextField", longV6);
  EXPECT_EQ(popup->customDNS.endPointV6First, longV6);
  // Editing colours the field blue and copies its text into the working entry.
  EXPECT_EQ(popup->customDNS.name, fifteen);
  EXPECT_EQ(popup->dnsV6FirstView.lock()->borderColor(), colors::blue());
}

TEST_F(CustomDnsPopupTest, HidingTheIPv6RowsClearsThemAndTheirChecks) {
  open();
  // "bad" would fail the IPv6 check, so an OK without warnings further down proves that the hidden
  // rows are no longer checked.
  fill({"Home", "1.2.3.4", "", true, "bad"});
  tap("dnsV6CheckBox");
  EXPECT_TRUE(popup->dnsV6FirstView.lock()->isHidden());
  EXPECT_EQ(popup->customDNS.endPointV6First, "");
  EXPECT_EQ(popup->dnsV6TextField.lock()->text(), "");
  // Hiding a view does not release its layout space, so the row's height has to go to 0 as well.
  EXPECT_EQ(popup->dnsV6FirstHeightConstraint.lock()->constant(), 0);
  EXPECT_EQ(popup->dnsV6TopContraint.lock()->constant(), -15);
  tap("okButton");
  EXPECT_EQ(warnings(), std::vector<int>{});
  EXPECT_EQ(resolver.asked, std::vector<std::string>{"1.2.3.4"});
}

TEST_F(CustomDnsPopupTest, AnAnsweringResolverIsProbedThenStoredInEveryList) {
  // The probe sends a real echo to 127.0.0.1.
  if (auto why = vtest::whyNoEchoSockets()) GTEST_SKIP() << *why;
  vtest::CapturedConsole console;
  const auto namesBefore = storedNames();
  open();
  fill({"Home", "127.0.0.1", "127.0.0.2"});
  okAndWait();
  // Two queries, an echo, a third query and its echo.
  EXPECT_EQ(resolver.asked, std::vector<std::string>(3, "127.0.0.1"));
  ASSERT_EQ(delegate->saved.size(), 1u);
  const auto& saved = delegate->saved[0];
  EXPECT_FALSE(saved.isUpdate);
  EXPECT_EQ(saved.entry.name, "Home");
  ASSERT_TRUE(saved.entry.latency);
  EXPECT_LT(*saved.entry.latency, 2.0);  // seconds

  auto names = namesBefore;
  // The new entry takes index 1, just below the manual row at 0, and moves the rest down by one.
  names.insert(names.begin() + 1, "Home");
  EXPECT_EQ(storedNames(), names);
  EXPECT_EQ(DnsServerPlist::storedDnsServers()->at(1), saved.entry);
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers(), std::vector<DnsServer>{saved.entry});
  // Another reader sees the same lists in the store's file.
  foundation::UserDefaults::standard().synchronize();
  // Each list is stored as data that is itself a property list, hence the second loads on the
  // value taken from the store.
  const auto dumped = vtest::runPython(R"(
import plistlib, sys
store = plistlib.load(open(sys.argv[1], 'rb'))
own = plistlib.loads(store['customDnsServerArray'])
print(own[0]['name'], own[0]['endPointFirst'], own[0]['endPointSecond'])
print(plistlib.loads(store['dnsNameArray'])[1])
)",
                                       {foundation::UserDefaults::standard().path()});
  ASSERT_TRUE(dumped);
  EXPECT_EQ(*dumped, "Home 127.0.0.1 127.0.0.2\nHome\n");

  // The echo and the queries overlap, so only the last line has a fixed place.
  for (const char* line :
       {"[Velquor]: Selected DNS Server: Home Latency: 0.012", "[Velquor]: Last Search Ended."})
    EXPECT_TRUE(console.consoleContains(line)) << line;
  const auto& lines = console.console();
  // The latency in this line comes from a real echo and differs from run to run, so only the text
  // before it is compared.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("[Velquor]: Custom DNS Server: Home Latency: ");
  }));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("[Velquor]: Custom DNS Latency Time: Optional("))
      << lines.back();
  // The screen closed the popup and it is empty again.
  EXPECT_EQ(popup->contentView->alpha(), 0);
  EXPECT_EQ(popup->nameTextField.lock()->text(), "");
  EXPECT_EQ(popup->customDNS, DnsServer{});
}

// Hands the popup an echo result directly, so no socket is needed. "24" ms divided by 1000 must
// give 0.024 s in the saved entry, the stored list and the popup alike.
TEST_F(CustomDnsPopupTest, AnEchoTimeInMillisecondsIsKeptInSeconds) {
  open();
  fill({"Home", "127.0.0.1"});
  popup->isFirstRequest = false;
  // Leads the end of the search straight to probeFinished, so the save happens inside pingFinished
  // without any time passing.
  popup->searchDNSCompletionHandler = [this](bool) { popup->probeFinished(false); };
  popup->pingFinished("24");
  ASSERT_EQ(delegate->saved.size(), 1u);
  EXPECT_EQ(delegate->saved[0].entry.latency, 0.024);
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers()->front().latency, 0.024);
  EXPECT_EQ(popup->latencyTime, 0.024);
}

TEST_F(CustomDnsPopupTest, AResolverThatNeverAnswersEndsInTheToastAndStoresNothing) {
  resolver.seconds = std::nullopt;
  const auto names = storedNames();
  // The toast log may already hold entries, so the test compares with the count taken before it
  // starts.
  const auto toasts = sdk::Toast::shown().size();
  open();
  fill({"Home", "127.0.0.1"});
  tap("okButton");
  // Two queries of at most 2 s each, then the toast for 3 s.
  device.advance(4.1);
  ASSERT_EQ(sdk::Toast::shown().size(), toasts + 1);
  const auto& toast = sdk::Toast::shown().back();
  EXPECT_EQ(toast.message, "DNS Connection Unsuccessful");
  EXPECT_EQ(toast.duration, 3);
  EXPECT_EQ(toast.position, sdk::ToastPosition::center);
  EXPECT_EQ(toast.style.cornerRadius, 9);
  EXPECT_EQ(toast.style.backgroundColor, colors::textGrey());
  EXPECT_TRUE(ui::Driver::find(sdk::Toast::kIdentifier));
  EXPECT_FALSE(popup->okButton.lock()->isUserInteractionEnabled());
  EXPECT_EQ(delegate->closed, 0);
  device.advance(3.5);
  EXPECT_FALSE(ui::Driver::find(sdk::Toast::kIdentifier));
  EXPECT_TRUE(popup->okButton.lock()->isUserInteractionEnabled());
  EXPECT_EQ(delegate->closed, 1);
  EXPECT_EQ(popup->contentView->alpha(), 0);
  EXPECT_TRUE(delegate->saved.empty());
  EXPECT_EQ(storedNames(), names);
  // The own list is absent altogether here, not stored as an empty list.
  EXPECT_FALSE(DnsServerPlist::storedCustomDnsServers());
  EXPECT_EQ(resolver.asked.size(), 2u);
}

TEST_F(CustomDnsPopupTest, UpdateModeKeepsTheNameAndReplacesTheEntryEverywhere) {
  // The probe sends a real echo to 127.0.0.1.
  if (auto why = vtest::whyNoEchoSockets()) GTEST_SKIP() << *why;
  open();
  fill({"Home", "127.0.0.1"});
  okAndWait();
  ASSERT_EQ(delegate->saved.size(), 1u);
  const auto names = storedNames();

  // A copy, because the next save appends to delegate->saved and may move its elements.
  DnsServer home = delegate->saved[0].entry;
  open(home);
  EXPECT_EQ(popup->popUpNameLabel.lock()->text(), "Update Custom DNS");
  EXPECT_EQ(popup->okButton.lock()->title(), "UPDATE");
  EXPECT_EQ(popup->nameTextField.lock()->text(), "Home");
  // The driver reports that it could not type, which is how the locked name shows in update mode.
  EXPECT_FALSE(ui::Driver::type("nameTextField", "x"));
  EXPECT_EQ(popup->dnsV4TextField.lock()->text(), "127.0.0.1");
  clear("dnsV4SecondTextField");
  type("dnsV4SecondTextField", "127.0.0.3");
  okAndWait();
  ASSERT_EQ(delegate->saved.size(), 2u);
  EXPECT_TRUE(delegate->saved[1].isUpdate);
  EXPECT_EQ(delegate->saved[1].entry.endPointSecond, "127.0.0.3");
  EXPECT_EQ(storedNames(), names);  // replaced in place, the name check skipped
  EXPECT_EQ(DnsServerPlist::storedDnsServers()->at(1).endPointSecond, "127.0.0.3");
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers()->size(), 1u);
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers()->front().endPointSecond, "127.0.0.3");

  // Add mode again: the name takes touches, and the saved name is now taken.
  open();
  EXPECT_EQ(popup->popUpNameLabel.lock()->text(), "Add Custom DNS");
  fill({"Home", "127.0.0.1"});
  tap("okButton");
  EXPECT_EQ(popup->nameAlertLabel.lock()->text(), "This name is used by another dns.");
}

// Cancels before any time has passed, so the first query is still pending. The ten seconds let its
// answer fall due, which raises `cancelled` to 1, while the second query is never asked.
TEST_F(CustomDnsPopupTest, ClosingDuringAProbeDropsItsLateResults) {
  open();
  fill({"Home", "127.0.0.1"});
  tap("okButton");
  tap("cancelButton");
  device.advance(10);
  EXPECT_TRUE(delegate->saved.empty());
  EXPECT_FALSE(DnsServerPlist::storedCustomDnsServers());
  EXPECT_EQ(resolver.asked.size(), 1u);
  EXPECT_EQ(resolver.cancelled, 1);
  // Reopened, the popup is empty with no warnings.
  open();
  EXPECT_EQ(popup->nameTextField.lock()->text(), "");
  EXPECT_EQ(warnings(), std::vector<int>{});
}

}  // namespace
