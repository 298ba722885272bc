// The four typed address fields and the IPv6 checkbox. Typing turns the choice into the manual
// entry; while a resolver is applied, some edits re-apply it at once.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/DnsAddress.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "core/TextLength.h"
#include "uikit/Utf16.h"

namespace velquor {

using DnsAddress::kAnyIPv6;

bool MainViewController::isValidIPv4(const std::string& text) {
  return DnsAddress::isValidIPv4(text);
}

bool MainViewController::isValidIPv6(const std::string& text) {
  return DnsAddress::isValidIPv6(text);
}

// Starting to type turns the current choice into the manual entry but keeps its addresses, so the
// user edits a copy of the resolver chosen before. Only selectedDns is renamed; the resolver's own
// row in the list keeps its name and addresses.
void MainViewController::textFieldDidBeginEditing(ui::TextField&) {
  dropDown->selectRow(0);
  if (!selectedDns) {
    // Nothing chosen yet: the manual entry starts from the list's own manual row.
    selectedDns = dnsServersArray().empty() ? DnsServer{} : dnsServersArray().front();
  }
  selectedDns->name = kManualEntryName;
  // Takes the text of the row selected above, so selectRow(0) has to come first.
  selectedDnsLabel->setText(dropDown->selectedItem().value_or(""));
}

// Works in three steps: colour the edited row, copy the text into the manual entry, then re-apply
// if the edit was a valid IPv6 address while a resolver is applied. The tag, 0 to 3, is the row's
// index from top to bottom and must match the order of rows.
void MainViewController::textFieldChanged(ui::TextField& sender) {
  const int tag = sender.tag();
  const std::string& text = sender.text();
  std::pair<CustomView*, ui::Label*> rows[] = {{dnsFirstView.get(), dnsFirstLabel.get()},
                                               {dnsLastView.get(), dnsLastLabel.get()},
                                               {dnsV6FirstView.get(), dnsV6FirstLabel.get()},
                                               {dnsV6SecondView.get(), dnsV6SecondLabel.get()}};
  if (tag < 0 || tag > 3) return;
  auto [frame, caption] = rows[tag];
  caption->setTextColor(text.empty() ? colors::textGrey() : connectionColour());
  frame->setBorderColor(text.empty() ? colors::idleBorderGrey() : connectionColour());

  const bool ipv6 = ipv6Enabled();
  // A named resolver is not written to; textFieldDidBeginEditing sets the manual name that opens
  // this branch.
  if (selectedDns && selectedDns->name == kManualEntryName) {
    // Writes to both the current choice and the list's first entry, so picking the manual row
    // later brings back what was typed. Unfinished text is stored as it is.
    auto write = [&](std::string DnsServer::*address) {
      (*selectedDns).*address = text;
      if (!dnsServersArray().empty()) dnsServersArray().front().*address = text;
    };
    switch (tag) {
      case 0:
        write(&DnsServer::endPointFirst);
        break;
      case 1:
        write(&DnsServer::endPointSecond);
        break;
      case 2:
        // The third row has two meanings: with IPv6 on, its text is the first IPv6 address; with
        // IPv6 off, it is the second IPv4 address.
        write(ipv6 ? &DnsServer::endPointV6First : &DnsServer::endPointSecond);
        break;
      case 3:
        if (ipv6) write(&DnsServer::endPointV6Second);
        break;
    }
  }

  if ((tag != 2 && tag != 3) || !ipv6 || !isConnected() || !selectedDns) return;
  // Text that does not yet form a valid address stops here, so it is neither saved nor applied.
  // The fourth row also turns down kAnyIPv6.
  const bool valid = tag == 2 ? isValidIPv6(selectedDns->endPointV6First)
                              : selectedDns->endPointV6Second != kAnyIPv6 &&
                                    isValidIPv6(selectedDns->endPointV6Second);
  if (!valid) return;
  // restoreDnsSelection reads this stored copy to bring the manual entry back when the screen
  // loads.
  DnsServerPlist::setStoredSelectedCustomDns(selectedDns);
  DnsServerPlist::setStoredDnsServers(dnsServersArray());
  storeSelectedItem();
  userDefaults->synchronize();
  configureDnsManager();
}

bool MainViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                         const std::string& replacement) {
  // The other fields take any length; the field itself refuses a range that does not fit.
  if (field.tag() != 0 && field.tag() != 1) return true;
  // An IPv4 field's text is short, so building the edited text costs next to nothing.
  const std::string& current = field.text();
  // The field still holds the old text at this point, so the edited text is built here to be
  // judged before it is accepted. The range counts UTF-16 units, not bytes of the string.
  const auto updated = ui::utf16::replacing(current, range, replacement);
  if (!updated) return false;
  if (field.tag() == 1 &&
      (current.empty() || userPerceivedLength(*updated) <= 6 || current == "0.0.0.0")) {
    dnsLastView->setBorderColor(colors::idleBorderGrey());
  }
  return DnsAddress::fitsIpv4Field(*updated);
}

bool MainViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// The first address is required and the second may be empty. Checking stops at the first failure,
// so one alert at most is shown.
bool MainViewController::validateDnsV6Fields(const std::optional<std::string>& first,
                                             const std::optional<std::string>& second) {
  // The field's text stands in just for a missing argument; an argument that is present but empty
  // is used as it is, and fails below.
  const std::string one = first.value_or(dnsV6FirstTextField->text());
  if (one == kAnyIPv6 || one.empty() || !isValidIPv6(one)) {
    showAlert(*this, std::string(Constants::wrongDnsV6), "Please Enter Valid V6 DNS 1");
    return false;
  }
  const std::string two = second.value_or(dnsV6SecondTextField->text());
  if (two.empty()) return true;
  if (!isValidIPv6(two)) {
    showAlert(*this, std::string(Constants::wrongDnsV6), "Please Enter Valid V6 DNS 2 Or Delete");
    return false;
  }
  return true;
}

// Flips the box, so sender.isSelected() is the state before the tap until setSelected.
// restoreDnsSelection relies on this: to restore a stored true it first unticks the box, and the
// flip ticks it. Its restoringDns_ flag skips the checks, the storing and the re-apply.
void MainViewController::enableV6CheckButtonPressed(ui::Button& sender) {
  bool reapply = false;
  if (isConnected() && selectedDns && !restoringDns_) {
    bool passed = true;
    if (sender.isSelected()) {
      const std::string second = dnsLastTextField->text();
      if (!second.empty() && second != "0.0.0.0" && !isValidIPv4(second)) {
        showAlert(*this, std::string(Constants::wrongDns), "Please Enter Valid DNS 2 Or Delete");
        return;
      }
    } else {
      // Turning IPv6 on: a failed check does not return. The box still switches, which brings up
      // the IPv6 fields for the missing address, but nothing is stored or re-applied;
      // textFieldChanged re-applies once a valid address is typed.
      passed = validateDnsV6Fields(selectedDns->endPointV6First, selectedDns->endPointV6Second);
    }
    if (passed) {
      DnsServerPlist::setStoredSelectedCustomDns(selectedDns);
      storeSelectedItem();
      userDefaults->synchronize();
      reapply = dnsManager() != nullptr;
    }
  }

  const bool on = !sender.isSelected();
  sender.setSelected(on);
  auto screen = self();
  if (!on) {
    ui::View::animate(
        0.5,
        [screen] {
          screen->dnsFirstViewTrailingConstraint->setConstant(-20);
          screen->dnsFirstViewTrailingConstraint->setActive(true);
        },
        [screen](bool) {
          for (ui::View* v : std::initializer_list<ui::View*>{
                   screen->dnsLastView.get(), screen->dnsLastLabel.get(),
                   screen->dnsV6SecondView.get(), screen->dnsV6SecondLabel.get()})
            v->setAlpha(0);
        });
    dnsV6FirstLabel->setText(" DNS 2 (Optional) ");
    // paint disables all four fields while a resolver is applied; this opens the third again until
    // the next paint.
    dnsV6FirstTextField->setEnabled(true);
    if (selectedDns) {
      dnsFirstTextField->setText(selectedDns->endPointFirst);
      dnsV6FirstTextField->setText(selectedDns->endPointSecond);
    }
    updateDnsFieldColors(connectionColour());
  } else {
    ui::View::animate(
        0.5, [screen] { screen->dnsFirstViewTrailingConstraint->setActive(false); },
        [screen](bool) {
          for (ui::View* v : std::initializer_list<ui::View*>{
                   screen->dnsLastView.get(), screen->dnsLastLabel.get(),
                   screen->dnsV6SecondView.get(), screen->dnsV6SecondLabel.get()})
            v->setAlpha(1);
        });
    dnsV6FirstLabel->setText(" DNSv6 1 ");
    // selectedDns keeps all four addresses whatever the box says, so the fields can be refilled on
    // each switch and no address is lost when its row goes out of sight.
    if (selectedDns) {
      dnsFirstTextField->setText(selectedDns->endPointFirst);
      dnsLastTextField->setText(selectedDns->endPointSecond);
      dnsV6FirstTextField->setText(selectedDns->endPointV6First);
      dnsV6SecondTextField->setText(selectedDns->endPointV6Second);
    }
    sender.setImage(ui::Image::named(isConnected() ? "checkbox-green" : "checkbox"),
                    ui::ControlState::selected);
    updateDnsFieldColors(connectionColour());
    dnsV6FirstTextField->setEnabled(true);
    dnsV6SecondTextField->setEnabled(true);
  }

  // The rule reads the checkbox, so it is built once the box has switched.
  if (reapply) configureDnsManager();

  // restoreDnsSelection reads this value at the next load.
  userDefaults->set(Constants::isDnsV6Enabled, on);
  userDefaults->synchronize();
}

}  // namespace velquor
