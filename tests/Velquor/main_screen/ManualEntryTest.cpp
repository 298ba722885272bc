/*
 * Drives the main screen's address fields and its IPv6 option by simulated taps and typing, then
 * compares labels, frame colours, stored defaults and the saved system DNS configuration. Each
 * test begins on a launched screen, picks an entry with choose, edits fields with replace or type,
 * and reads the outcome back from the screen and from storage. Animated changes show only after
 * device.advance has moved time past them, so the taps are followed by half a second of device
 * time where the end state matters. The meaning of the third field depends on the IPv6 option, and
 * the tests rely on that throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MainScreenFixture.h"
#include "core/DnsServerPlist.h"
#include "foundation/UserDefaults.h"
#include "uikit/Utf16.h"

using velquor::DnsServer;

namespace {

// Not a colour the tests expect from the screen: it is painted on a frame beforehand, so that a
// change to grey, or the lack of one, can be seen.
const ui::Color kGreen = ui::Color::rgb(76 / 255.0, 176 / 255.0, 80 / 255.0);
// The frame colour of a field that holds an address. The channels are fractions of 255, so the
// tests compare with isClose and not for exact equality.
const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
const ui::Color kIdleGrey = ui::Color::white(0.820, 1);

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

class ManualEntryTest : public mainscreen::MainScreenTest {
 protected:
  void SetUp() override { launch(); }
  // This makes two edits, because typing adds to the text already there. The first edit leaves the
  // field empty, and the screen reacts to that state too before the new text arrives.
  void replace(const std::string& field, const std::string& text) {
    clear(field);
    type(field, text);
  }
  // Flips the option rather than setting it, so a caller has to know its current state. The half
  // second lets the row animation end; tests that look at the moment before that tap the button
  // themselves.
  void toggleIpv6() {
    tap("enableV6CheckButton");
    device.advance(0.5);
  }
  // Applies the chosen entry with START, then closes the result screen, so that the following taps
  // reach the main screen in its connected state.
  void applyAndClose() {
    tap("startButton");
    device.advance(0.5);
    ASSERT_TRUE(screen->isConnected()) << ui::Driver::describe();
    tap("closeButton");
    device.advance(0.5);
  }
};

TEST_F(ManualEntryTest, TypingTurnsTheChoiceIntoTheManualEntry) {
  // Starting from a catalogue entry shows that one edit carries the remaining addresses of that
  // entry over into the manual one.
  choose("Google DNS");
  replace("dnsFirstTextField", "1.1.1.1");
  EXPECT_EQ(screen->selectedDnsLabel->text(), DnsServer::kManualEntryName);
  // Row 0 of the drop-down is the manual entry, so the list has to follow the edit as well as the
  // label.
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 0u);
  ASSERT_TRUE(screen->selectedDns);
  EXPECT_EQ(screen->selectedDns->name, DnsServer::kManualEntryName);
  EXPECT_EQ(screen->selectedDns->endPointFirst, "1.1.1.1");
  EXPECT_EQ(screen->selectedDns->endPointSecond, "8.8.4.4") << "the rest stays Google's";
  // The manual entry is also the first element of the screen's server list, and the edit has to
  // reach that copy as well as selectedDns.
  EXPECT_EQ(screen->dnsServersArray().front().endPointFirst, "1.1.1.1");
  EXPECT_TRUE(screen->dnsFirstView->borderColor().isClose(kBlue));

  // With IPv6 off the third field is the second IPv4 address; emptying it greys its frame.
  clear("dnsV6FirstTextField");
  EXPECT_EQ(screen->selectedDns->endPointSecond, "");
  EXPECT_TRUE(screen->dnsV6FirstView->borderColor().isClose(kIdleGrey));

  tap("startButton");
  device.advance(0.5);
  // The cast gives null when any other screen is on top, so the check below also proves that START
  // was accepted.
  auto connected =
      std::dynamic_pointer_cast<velquor::ConnectedViewController>(window->topViewController());
  ASSERT_TRUE(connected);
  // The manual entry has two names: users see "Custom DNS", while the saved configuration and the
  // defaults hold kManualEntryName.
  EXPECT_EQ(connected->selectedDns, "Custom DNS");
  EXPECT_EQ(screen->connectedLabel.lock()->text(), "(Custom DNS)");
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->serverAddress, DnsServer::kManualEntryName);
  // An omitted second address stays in the list as an empty string, so the list still has two
  // elements.
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"1.1.1.1", ""}));
  // The addresses are stored apart from the name. The name alone could not restore them, since the
  // manual entry has no fixed addresses.
  auto stored = velquor::DnsServerPlist::storedSelectedCustomDns();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->endPointFirst, "1.1.1.1");
  EXPECT_EQ(defaults().stringForKey("selectedDns"), DnsServer::kManualEntryName);

  // The manual entry comes back after a relaunch.
  relaunch();
  // The relaunched screen has to rebuild the label, the field and the connected look from what was
  // stored above.
  EXPECT_EQ(screen->selectedDnsLabel->text(), DnsServer::kManualEntryName);
  EXPECT_EQ(screen->dnsFirstTextField->text(), "1.1.1.1");
  EXPECT_EQ(screen->connectedLabel.lock()->text(), "(Custom DNS)");
}

TEST_F(ManualEntryTest, InvalidAddressesAreRefusedWithTheirAlerts) {
  // One set of inputs and the alert it must raise. With ipv6 false only first and second are
  // entered, and the two V6 strings stay unused.
  struct Case {
    bool ipv6;
    std::string first, second, v6First, v6Second;
    std::string title, message;
  };
  const Case cases[] = {
      {false, "", "", "", "", "Wrong DNS", "Please Enter Valid DNS"},
      {false, "0.0.0.0", "", "", "", "Wrong DNS", "Please Enter Valid DNS"},
      {false, "8.8.8.08", "", "", "", "Wrong DNS", "Please Enter Valid DNS"},
      {false, "256.1.1.1", "", "", "", "Wrong DNS", "Please Enter Valid DNS"},
      {false, "8.8.8.8", "8.8.8.08", "", "", "Wrong DNS", "Please Enter Valid DNS 2 Or Delete"},
      {false, "8.8.8.8", "256.1.1.1", "", "", "Wrong DNS", "Please Enter Valid DNS 2 Or Delete"},
      {true, "8.8.8.8", "1.1.1", "::1", "", "Wrong DNS", "Please Enter Valid DNS 2 Or Delete"},
      {true, "8.8.8.8", "", "0000:0000:0000::0000", "", "Wrong DNS V6",
       "Please Enter Valid V6 DNS 1"},
      {true, "8.8.8.8", "", "", "::1", "Wrong DNS V6", "Please Enter Valid V6 DNS 1"},
      {true, "8.8.8.8", "", "2001:db8::1", "2001:db8::zz", "Wrong DNS V6",
       "Please Enter Valid V6 DNS 2 Or Delete"},
  };
  // The cases share one screen, so each one overwrites every field that its mode reads. Otherwise
  // text left by the previous case would decide the alert.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second + " / " + c.v6First + " / " + c.v6Second);
    // Toggles only when the mode differs. The option starts off, so this happens once, at the
    // seventh case.
    if (screen->enableV6CheckButton()->isSelected() != c.ipv6) toggleIpv6();
    replace("dnsFirstTextField", c.first);
    if (c.ipv6) {
      replace("dnsLastTextField", c.second);
      replace("dnsV6FirstTextField", c.v6First);
      replace("dnsV6SecondTextField", c.v6Second);
    } else {
      // With IPv6 off the second IPv4 address is typed into the third field, although that field
      // is named for IPv6.
      replace("dnsV6FirstTextField", c.second);
    }
    tap("startButton");
    // The alert comes as a pair, title first and message second. The ASSERT below guards the
    // dereferences that follow it.
    auto alert = takeAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->first, c.title);
    EXPECT_EQ(alert->second, c.message);
    // Validation comes before storing, so a refused entry must leave no trace that a later launch
    // could restore.
    EXPECT_FALSE(velquor::DnsServerPlist::storedSelectedCustomDns()) << "nothing is stored";
    EXPECT_EQ(screen->connectionLabel->text(), "NOT CONNECTED");
  }
}

TEST_F(ManualEntryTest, TheIpv4FieldsTakeFifteenCharactersTheOthersAny) {
  // Sixteen characters are typed; the last 5 is refused and the fifteen before it stay.
  replace("dnsFirstTextField", "255.255.255.2555");
  EXPECT_EQ(screen->dnsFirstTextField->text(), "255.255.255.255");
  toggleIpv6();
  // Of eighteen digits the first fifteen stay. The limit looks at length alone, as this text is no
  // address at all.
  replace("dnsLastTextField", "123456789012345678");
  EXPECT_EQ(screen->dnsLastTextField->text(), "123456789012345");
  toggleIpv6();
  // The third field holds the second IPv4 address now, and still takes any length.
  replace("dnsV6FirstTextField", std::string(1000, '7'));
  EXPECT_EQ(screen->dnsV6FirstTextField->text().size(), 1000u);
  // A long second address is refused, not a crash.
  tap("startButton");
  auto alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->second, "Please Enter Valid DNS 2 Or Delete");

  // Flags and accents count as one character each.
  replace("dnsFirstTextField", "\U0001F1E9\U0001F1EA" + std::string(13, '1') + "e\u0301");
  // The text is exactly at the limit: one flag made of two code points, thirteen digits, and an e
  // with a combining accent give 1 + 13 + 1 = 15 characters. Counting code points or bytes would
  // cut it short.
  EXPECT_EQ(screen->dnsFirstTextField->text(),
            "\U0001F1E9\U0001F1EA" + std::string(13, '1') + "e\u0301");
  type("dnsFirstTextField", "9");
  // In UTF-8 the combining accent U+0301 ends in the byte 0x81, so finding that byte last proves
  // that the 9 was not appended.
  EXPECT_EQ(screen->dnsFirstTextField->text().back(), '\x81') << "a sixteenth is refused";
}

TEST_F(ManualEntryTest, TheSecondFieldsFrameGoesGreyWhileItsTextIsShort) {
  // The text before the edit, the text inserted at its end, and whether the frame must turn grey.
  struct Case {
    std::string current;
    std::string typed;
    bool grey;
  };
  const Case cases[] = {
      {"", "1", true},          // it was empty
      {"8.8.4", "1", true},     // six characters after the edit
      {"8.8.4.4", "4", false},  // longer than six
      {"0.0.0.0", "1", true},   // the placeholder address
      {"8.8.4.44", "", false},  // a refused range still counts as longer
  };
  for (const auto& c : cases) {
    screen->dnsLastTextField->setText(c.current);
    // Repainted for each case, because a grey left by the previous one would hide a missing
    // change.
    screen->dnsLastView->setBorderColor(kGreen);
    // An empty range at the end of the text means a plain insertion. Ranges count UTF-16 units,
    // hence the conversion of the length.
    const ui::TextRange end{ui::utf16::length(c.current), 0};
    screen->textFieldShouldChangeCharacters(*screen->dnsLastTextField, end, c.typed);
    EXPECT_EQ(screen->dnsLastView->borderColor().isClose(kIdleGrey), c.grey) << c.current;
  }
  // A range outside the text is refused before anything else.
  screen->dnsLastTextField->setText("1.2");
  screen->dnsLastView->setBorderColor(kGreen);
  // Position 9 lies beyond the three characters of "1.2". Text this short would otherwise turn the
  // frame grey, so the green that remains shows that the refusal comes first.
  EXPECT_FALSE(screen->textFieldShouldChangeCharacters(*screen->dnsLastTextField, {9, 1}, "1"));
  EXPECT_TRUE(screen->dnsLastView->borderColor().isClose(kGreen));
}

TEST_F(ManualEntryTest, TheIpv6OptionRelabelsTheRowsAndIsStored) {
  choose("Cloudflare DNS");
  // With IPv6 off the third row is labelled as the second IPv4 address, and the row that normally
  // holds it is invisible.
  EXPECT_EQ(screen->dnsV6FirstLabel->text(), " DNS 2 (Optional) ");
  EXPECT_EQ(screen->dnsLastView->alpha(), 0);
  EXPECT_TRUE(screen->dnsFirstViewTrailingConstraint->isActive());

  tap("enableV6CheckButton");
  EXPECT_TRUE(screen->enableV6CheckButton()->isSelected());
  EXPECT_EQ(screen->dnsV6FirstLabel->text(), " DNSv6 1 ");
  // The constraint is switched at the tap itself, whereas the alpha below still has its old value
  // until time advances.
  EXPECT_FALSE(screen->dnsFirstViewTrailingConstraint->isActive());
  EXPECT_EQ(screen->dnsLastView->alpha(), 0) << "the rows come in when the animation ends";
  device.advance(0.5);
  EXPECT_EQ(screen->dnsLastView->alpha(), 1);
  EXPECT_EQ(screen->dnsV6SecondLabel->alpha(), 1);
  // The second IPv4 address has moved from the third field to the second, which frees the third
  // and fourth for the IPv6 pair.
  EXPECT_EQ((std::vector<std::string>{
                screen->dnsFirstTextField->text(), screen->dnsLastTextField->text(),
                screen->dnsV6FirstTextField->text(), screen->dnsV6SecondTextField->text()}),
            (std::vector<std::string>{"1.1.1.1", "1.0.0.1", "2606:4700:4700::64",
                                      "2606:4700:4700::6400"}));
  // The plain check mark belongs to the state in which nothing is applied; while connected the
  // image is "checkbox-green".
  EXPECT_EQ(screen->enableV6CheckButton()->image(ui::ControlState::selected)->name, "checkbox");
  EXPECT_TRUE(defaults().boolForKey("isDnsV6Enabled"));

  // A choice with IPv6 on fills all four; the fourth frame shows whether it is an address.
  choose("Comodo Secure DNS");
  // This entry has no IPv6 addresses, so the text of the previous choice must be cleared and not
  // kept.
  EXPECT_EQ(screen->dnsV6SecondTextField->text(), "");
  EXPECT_TRUE(screen->dnsV6SecondView->borderColor().isClose(kIdleGrey));
  choose("Google DNS");
  EXPECT_TRUE(screen->dnsV6SecondView->borderColor().isClose(kBlue));

  toggleIpv6();
  EXPECT_EQ(screen->dnsV6FirstLabel->text(), " DNS 2 (Optional) ");
  // The move is undone: the third field shows the second IPv4 address again instead of an IPv6
  // one.
  EXPECT_EQ(screen->dnsV6FirstTextField->text(), "8.8.4.4");
  EXPECT_EQ(screen->dnsLastView->alpha(), 0);
  EXPECT_EQ(screen->dnsFirstViewTrailingConstraint->constant(), -20);
  EXPECT_TRUE(screen->dnsFirstViewTrailingConstraint->isActive());
  EXPECT_FALSE(defaults().boolForKey("isDnsV6Enabled"));
  // The preferences file appears only once something is saved, so its absence proves that no
  // configuration was written.
  EXPECT_FALSE(std::filesystem::exists(ne::SystemVpnPreferences::shared().preferencesPath()))
      << "toggling while not applied never touches the system";
}

TEST_F(ManualEntryTest, WhileAppliedTheOptionAndTheIpv6FieldsReapplyLive) {
  // The option is on before START, so the first saved rule already holds both pairs, four
  // addresses in all.
  toggleIpv6();
  choose("Cloudflare DNS");
  applyAndClose();
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dnsServers.size(), 4u);
  EXPECT_TRUE(defaults().boolForKey("isDnsV6Enabled"));
  EXPECT_FALSE(screen->dnsV6SecondTextField->isEnabled()) << "the connected look locks them";

  // Off: the rule keeps only the IPv4 pair.
  toggleIpv6();
  // No START is tapped here: toggling the option while connected rewrites the saved rule by
  // itself.
  saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"1.1.1.1", "1.0.0.1"}));
  // On again: the IPv6 fields become editable, and their edits re-apply.
  toggleIpv6();
  // Applying locked this field, and switching the option off and on again unlocks it. The edit
  // below depends on that.
  EXPECT_TRUE(screen->dnsV6SecondTextField->isEnabled());
  EXPECT_EQ(screen->enableV6CheckButton()->image(ui::ControlState::selected)->name,
            "checkbox-green");
  replace("dnsV6SecondTextField", "2606:4700:4700::1111");
  device.advance(0.5);
  saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  // The edit turns the applied Cloudflare entry into the manual one, so the name in the rule
  // changes along with the address.
  EXPECT_EQ(saved->serverAddress, DnsServer::kManualEntryName);
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"1.1.1.1", "1.0.0.1", "2606:4700:4700::64",
                                                         "2606:4700:4700::1111"}));
  // The live edit has to reach storage as well, or a relaunch would bring back an older address
  // than the rule uses.
  EXPECT_EQ(velquor::DnsServerPlist::storedSelectedCustomDns()->endPointV6Second,
            "2606:4700:4700::1111");
  EXPECT_EQ(defaults().stringForKey("selectedDns"), DnsServer::kManualEntryName);

  // Text that is no address is left out silently; the rule keeps the last good one.
  type("dnsV6SecondTextField", "zz");
  device.advance(0.5);
  // The field now ends in "1111zz". An edit in progress is often no valid address, so no alert may
  // interrupt the typing.
  EXPECT_FALSE(shownAlert());
  saved = mainscreen::readSavedDnsConfiguration();
  EXPECT_EQ(saved->dnsServers.back(), "2606:4700:4700::1111");
}

TEST_F(ManualEntryTest, SwitchingTheOptionWhileAppliedChecksTheAddressesFirst) {
  // Chosen with IPv6 off, so the entry applies on its two IPv4 addresses and the missing IPv6 pair
  // matters only later.
  choose("Comodo Secure DNS");
  applyAndClose();
  // On, with an entry that has no IPv6 address: the alert, the box on, the rule unchanged.
  tap("enableV6CheckButton");
  auto alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(*alert, std::make_pair(std::string("Wrong DNS V6"),
                                   std::string("Please Enter Valid V6 DNS 1")));
  EXPECT_TRUE(screen->enableV6CheckButton()->isSelected());
  EXPECT_TRUE(defaults().boolForKey("isDnsV6Enabled"));
  auto saved = mainscreen::readSavedDnsConfiguration();
  // The two IPv4 addresses stay in force although the box is on: a failed check must not replace a
  // working rule with an incomplete one.
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"8.26.56.26", "8.20.247.20"}));

  // Off, with a broken second field: refused, the box stays on.
  screen->dnsLastTextField->setText("1.1.1");
  tap("enableV6CheckButton");
  alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->second, "Please Enter Valid DNS 2 Or Delete");
  // Refusing to switch off leaves the box and the stored flag agreeing with each other, both still
  // on.
  EXPECT_TRUE(screen->enableV6CheckButton()->isSelected());
  EXPECT_TRUE(defaults().boolForKey("isDnsV6Enabled"));
  // "0.0.0.0" passes without a check.
  screen->dnsLastTextField->setText("0.0.0.0");
  // The half second inside toggleIpv6 gives an alert time to appear before the check that none is
  // shown.
  toggleIpv6();
  EXPECT_FALSE(screen->enableV6CheckButton()->isSelected());
  EXPECT_FALSE(shownAlert());
}

}  // namespace
