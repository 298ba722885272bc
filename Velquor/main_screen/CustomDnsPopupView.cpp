/*
 * Edits one resolver entry, checks it, measures its latency and stores it. The fields write into
 * customDNS as the user types; OK validates that copy and starts a probe of DNS queries and pings,
 * whose end reaches probeFinished through searchDNSCompletionHandler. Only an entry with a
 * measured latency is saved and reported to the delegate. Callbacks of a probe carry the value
 * probe_ had at its start, and dropProbe changes it, so late answers are ignored. Call
 * configureForAdd or configureForUpdate before use: they set the OK button's selected state, which
 * tells an update from an addition, and the flags for the probe's repeat rounds.
 */
#include "CustomDnsPopupView.h"

#include <algorithm>

#include "InterfaceContent.h"
#include "MainScreenColors.h"
#include "core/DnsAddress.h"
#include "core/DnsServerPlist.h"
#include "core/SimplePingClient.h"
#include "core/TextLength.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "net/DnsQuery.h"
#include "sdk/Toast.h"
#include "uikit/Keyboard.h"
#include "uikit/TapGestureRecognizer.h"
#include "uikit/Utf16.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

// Tags run from 0 to 4 without a gap, so loops over this range reach each field, frame and alert
// label.
constexpr int kNameTag = 0;
constexpr int kLastTag = 4;
// The name and IPv4 fields hold at most this many characters.
constexpr std::size_t kShortFieldCharacters = 15;

// Hands the fields' questions to the popup while it exists.
class FieldDelegate : public ui::TextFieldDelegate {
 public:
  // Holds the popup weakly, so the delegate does not keep it alive.
  explicit FieldDelegate(std::weak_ptr<CustomDnsPopupView*> popup) : popup_(std::move(popup)) {}

  void textFieldDidBeginEditing(ui::TextField& field) override {
    if (auto* popup = get()) popup->textFieldDidBeginEditing(field);
  }
  void textFieldDidEndEditing(ui::TextField& field) override {
    if (auto* popup = get()) popup->textFieldDidEndEditing(field);
  }
  bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                       const std::string& replacement) override {
    auto* popup = get();
    // With the popup gone there is no rule left to apply, and the edit is allowed.
    return !popup || popup->textFieldShouldChangeCharacters(field, range, replacement);
  }

 private:
  CustomDnsPopupView* get() const {
    auto popup = popup_.lock();
    return popup ? *popup : nullptr;
  }
  std::weak_ptr<CustomDnsPopupView*> popup_;
};

// A missing key or a value that is not a number gives 0, which makes followKeyboard ask for an
// animation of no length.
double numberOr0(const foundation::Notification& notification, const char* key) {
  const auto it = notification.userInfo.find(key);
  if (it == notification.userInfo.end()) return 0;
  return it->second.asDouble().value_or(0);
}

}  // namespace

CustomDnsPopupView::CustomDnsPopupView(ui::Rect frame) : ui::View(frame) {
  setupCustomDnsPopupView();
}

CustomDnsPopupView::~CustomDnsPopupView() {
  // Matches the owner passed to both addObserver calls in the setup; without it the center would
  // keep their entries after the popup is gone.
  foundation::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

void CustomDnsPopupView::setupCustomDnsPopupView() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(ui::Keyboard::willShowNotification, nullptr,
                     weak_.bind([](CustomDnsPopupView& self, const auto& notification) {
                       self.keyboardWillShowWithNotification(notification);
                     }),
                     this);
  center.addObserver(ui::Keyboard::willHideNotification, nullptr,
                     weak_.bind([](CustomDnsPopupView& self, const auto& notification) {
                       self.keyboardWillHideWithNotification(notification);
                     }),
                     this);
  // Must precede the rest of the setup, which uses contentView directly and locks the outlets.
  loadInterfaceContent(*this, "CustomDnsPopupView", contentView);
  if (auto card = popUpView.lock()) {
    // A tap on the card ends editing, while the recognizer on contentView further down cancels the
    // popup.
    card->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        viewAction(this, &CustomDnsPopupView::dismissKeyboard)));
  }
  // The popup starts with the IPv6 part folded away; this needs the constraints from the loaded
  // layout.
  hideV6Section();
  fieldDelegate_ = std::make_shared<FieldDelegate>(weak_.weak());
  for (int tag = kNameTag; tag <= kLastTag; ++tag) {
    auto text = field(tag);
    if (!text) continue;
    text->setDelegate(fieldDelegate_);
    text->addTarget(weak_.bind([](CustomDnsPopupView& self, ui::Control& sender) {
      if (auto* changed = dynamic_cast<ui::TextField*>(&sender)) self.textFieldChanged(*changed);
    }),
                    ui::ControlEvents::allEditingEvents);
  }
  contentView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      viewAction(this, &CustomDnsPopupView::cancelButtonPressed)));
  // Captures this by reference to the running setup only: the helper is used in the three calls
  // below and not stored.
  auto onTouchUp = [this](const std::shared_ptr<ui::Control>& control,
                          void (CustomDnsPopupView::*method)()) {
    if (control) control->addTarget(viewAction(this, method), ui::ControlEvents::touchUpInside);
  };
  onTouchUp(dnsV6CheckBox.lock(), &CustomDnsPopupView::dnsV6CheckBoxPressed);
  onTouchUp(cancelButton.lock(), &CustomDnsPopupView::cancelButtonPressed);
  onTouchUp(okButton.lock(), &CustomDnsPopupView::okButtonPressed);
}

// Maps a tag to its field: 0 is the name, 1 and 2 the IPv4 addresses, 3 and 4 the IPv6 ones.
// frameView, alertLabel and textFieldChanged use the same numbering, so a change here has to be
// made in all four. An unknown tag or an empty outlet gives null.
std::shared_ptr<ui::TextField> CustomDnsPopupView::field(int tag) const {
  switch (tag) {
    case 0:
      return nameTextField.lock();
    case 1:
      return dnsV4TextField.lock();
    case 2:
      return dnsV4SecondTextField.lock();
    case 3:
      return dnsV6TextField.lock();
    case 4:
      return dnsV6SecondTextField.lock();
  }
  return nullptr;
}

std::shared_ptr<CustomView> CustomDnsPopupView::frameView(int tag) const {
  switch (tag) {
    case 0:
      return nameView.lock();
    case 1:
      return dnsV4FirstView.lock();
    case 2:
      return dnsV4SecondView.lock();
    case 3:
      return dnsV6FirstView.lock();
    case 4:
      return dnsV6SecondView.lock();
  }
  return nullptr;
}

std::shared_ptr<ui::Label> CustomDnsPopupView::alertLabel(int tag) const {
  switch (tag) {
    case 0:
      return nameAlertLabel.lock();
    case 1:
      return dnsV4FirstAlertLabel.lock();
    case 2:
      return dnsV4SecondAlertLabel.lock();
    case 3:
      return dnsV6FirstAlertLabel.lock();
    case 4:
      return dnsV6SecondAlertLabel.lock();
  }
  return nullptr;
}

// Prepares an empty entry and arms both repeat rounds of the probe. The fields' text is not
// touched here; resetPopup clears it.
void CustomDnsPopupView::configureForAdd() {
  isFirstSearch = true;
  isFirstRequest = true;
  auto name = nameTextField.lock();
  if (name) {
    // Focus is taken and given up at once, so the name field runs through its begin and end
    // handlers without leaving the keyboard up.
    name->becomeFirstResponder();
    name->resignFirstResponder();
  }
  if (auto title = popUpNameLabel.lock()) title->setText("Add Custom DNS");
  customDNS = DnsServer{};
  if (auto ok = okButton.lock()) {
    // Unselected means add: validateEntry reads this state to decide on the name check and the way
    // of saving.
    ok->setSelected(false);
    ok->setTitle("OK");
  }
  if (name) name->setUserInteractionEnabled(true);
}

// Fills the popup from a stored entry and marks the OK button as selected, which validateEntry
// reads as an update.
void CustomDnsPopupView::configureForUpdate(const DnsServer& entry) {
  isFirstSearch = true;
  isFirstRequest = true;
  if (auto ok = okButton.lock()) {
    ok->setSelected(true);
    ok->setTitle("UPDATE");
  }
  if (auto title = popUpNameLabel.lock()) title->setText("Update Custom DNS");
  if (auto name = nameTextField.lock()) {
    name->setText(entry.name);
    // The name is the key by which saveUpdatedEntry finds the stored entry, so it must not change
    // during an update.
    name->setUserInteractionEnabled(false);
  }
  if (auto box = dnsV4CheckBox.lock()) box->setSelected(false);
  if (auto first = dnsV4TextField.lock()) {
    first->becomeFirstResponder();
    first->setText(entry.endPointFirst);
  }
  if (auto second = dnsV4SecondTextField.lock()) second->setText(entry.endPointSecond);
  // The IPv6 part opens only when a first IPv6 address is stored; a second one alone does not open
  // it.
  if (!entry.endPointV6First.empty()) {
    if (auto box = dnsV6CheckBox.lock()) box->setSelected(true);
    showV6Section();
    if (auto first = dnsV6TextField.lock()) first->setText(entry.endPointV6First);
    if (auto second = dnsV6SecondTextField.lock()) second->setText(entry.endPointV6Second);
  }
  // Assigned last, so it replaces whatever the field callbacks above may have written and also
  // carries over the parts that have no field.
  customDNS = entry;
}

// Gives a field its border colour and hides its alert, so it also serves to clear an error. For
// the name field it ticks the IPv4 box and colours the title blue while editing, grey otherwise.
void CustomDnsPopupView::setFieldState(int tag, ui::Color colour) {
  if (tag < kNameTag || tag > kLastTag) return;
  if (auto frame = frameView(tag)) frame->setBorderColor(colour);
  if (auto alert = alertLabel(tag)) alert->setHidden(true);
  if (tag != kNameTag) return;
  if (auto box = dnsV4CheckBox.lock()) box->setSelected(true);
  if (auto title = nameLabel.lock())
    title->setTextColor(colour == colors::blue() ? colour : colors::textGrey());
}

void CustomDnsPopupView::textFieldDidBeginEditing(ui::TextField& field) {
  setFieldState(field.tag(), colors::blue());
}

void CustomDnsPopupView::textFieldDidEndEditing(ui::TextField& field) {
  setFieldState(field.tag(), colors::idleBorderGrey());
}

// Copies the text into the matching member of customDNS, which is what validation, probe and
// saving read. The blue state set afterwards removes an earlier error as soon as the user types.
void CustomDnsPopupView::textFieldChanged(ui::TextField& sender) {
  std::string* target = nullptr;
  switch (sender.tag()) {
    case 0:
      target = &customDNS.name;
      break;
    case 1:
      target = &customDNS.endPointFirst;
      break;
    case 2:
      target = &customDNS.endPointSecond;
      break;
    case 3:
      target = &customDNS.endPointV6First;
      break;
    case 4:
      target = &customDNS.endPointV6Second;
      break;
    default:
      return;
  }
  *target = sender.text();
  setFieldState(sender.tag(), colors::blue());
}

bool CustomDnsPopupView::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                         const std::string& replacement) {
  const auto updated = ui::utf16::replacing(field.text(), range, replacement);
  // A range that cannot be applied to the current text refuses the edit.
  if (!updated) return false;
  if (field.tag() > 2) return true;
  return userPerceivedLength(*updated) <= kShortFieldCharacters;
}

// Makes the running probe's callbacks stale. If a query was started under 4, the counter now says
// 5 and its answer is dropped by the comparison in the callback.
void CustomDnsPopupView::dropProbe() {
  ++probe_;
  echoPending_ = false;
  host.reset();
}

void CustomDnsPopupView::resetPopup() {
  // A probe still running belongs to the entry being cleared.
  dropProbe();
  for (int tag = kNameTag; tag <= kLastTag; ++tag) {
    if (auto text = field(tag)) text->setText("");
    if (auto alert = alertLabel(tag)) alert->setHidden(true);
  }
  for (int tag = kNameTag; tag <= kLastTag; ++tag) setFieldState(tag, colors::idleBorderGrey());
  customDNS = DnsServer{};
}

// Folds the IPv6 part and erases its addresses from both the fields and customDNS. The second
// matters because probeTarget prefers a non-empty IPv6 address even when its field is hidden.
void CustomDnsPopupView::hideV6Section() {
  customDNS.endPointV6First.clear();
  customDNS.endPointV6Second.clear();
  for (int tag : {3, 4}) {
    if (auto text = field(tag)) text->setText("");
    if (auto frame = frameView(tag)) {
      frame->setBorderColor(colors::idleBorderGrey());
      frame->setHidden(true);
    }
    if (auto alert = alertLabel(tag)) alert->setHidden(true);
  }
  if (auto c = dnsV6FirstHeightConstraint.lock()) c->setConstant(0);
  if (auto c = dnsV6SecondHeightConstraint.lock()) c->setConstant(0);
  if (auto c = dnsV6BetweenContraint.lock()) c->setConstant(0);
  // The negative gap pulls up what follows, making up for spacing that the folded rows no longer
  // need.
  if (auto c = dnsV6TopContraint.lock()) c->setConstant(-15);
  if (auto c = dnsV6BottomContraint.lock()) c->setConstant(0);
}

void CustomDnsPopupView::showV6Section() {
  for (int tag : {3, 4})
    if (auto frame = frameView(tag)) frame->setHidden(false);
  if (auto c = dnsV6FirstHeightConstraint.lock()) c->setConstant(50);
  if (auto c = dnsV6SecondHeightConstraint.lock()) c->setConstant(50);
  if (auto c = dnsV6BetweenContraint.lock()) c->setConstant(19);
  if (auto c = dnsV6TopContraint.lock()) c->setConstant(21);
  if (auto c = dnsV6BottomContraint.lock()) c->setConstant(31);
}

// Unticking erases the IPv6 addresses through hideV6Section, so ticking again opens empty fields.
void CustomDnsPopupView::dnsV6CheckBoxPressed() {
  auto box = dnsV6CheckBox.lock();
  if (!box) return;
  const bool wasSelected = box->isSelected();
  box->setSelected(!wasSelected);
  if (wasSelected) {
    hideV6Section();
  } else {
    showV6Section();
  }
}

void CustomDnsPopupView::dismissKeyboard() {
  if (auto card = popUpView.lock()) card->endEditing(true);
}

void CustomDnsPopupView::cancelButtonPressed() {
  dismissKeyboard();
  // Cancelled, the entry must not be saved by a probe that answers during the fade-out.
  dropProbe();
  if (auto d = delegate.lock()) d->closeCustomDnsPopup();
}

void CustomDnsPopupView::okButtonPressed() {
  // Editing has to end before validation: the end handler paints the field grey and hides its
  // alert, which would wipe an error shown earlier.
  dismissKeyboard();
  validateEntry();
}

// Without a message the alert keeps the text it already has. The mark stays until setFieldState
// runs for that field again.
void CustomDnsPopupView::showFieldError(int tag, const std::optional<std::string>& message) {
  if (auto alert = alertLabel(tag)) {
    if (message) alert->setText(*message);
    alert->setHidden(false);
  }
  if (auto frame = frameView(tag)) frame->setBorderColor(colors::errorRed());
  if (tag == kNameTag)
    if (auto title = nameLabel.lock()) title->setTextColor(colors::errorRed());
}

// Checks the fields in tag order and stops at the first failure, so one error is marked per press.
// The first address of a family is required and the second may be empty; IPv6 counts only while
// its box is ticked. When all pass, a probe starts and saving waits for its result.
void CustomDnsPopupView::validateEntry() {
  auto ok = okButton.lock();
  const bool isUpdate = ok && ok->isSelected();
  if (customDNS.name.empty()) {
    showFieldError(kNameTag, "This field is required.");
    return;
  }
  // An update skips this check, as its own name is already in the stored list and would be
  // reported as taken.
  if (!isUpdate) {
    const auto stored = DnsServerPlist::storedDnsServers();
    const bool nameIsFree =
        !stored || std::none_of(stored->begin(), stored->end(), [&](const DnsServer& entry) {
          return entry.name == customDNS.name;
        });
    if (!nameIsFree) {
      showFieldError(kNameTag, "This name is used by another dns.");
      return;
    }
  }
  if (!DnsAddress::isValidIPv4(customDNS.endPointFirst)) {
    showFieldError(1);
    return;
  }
  if (!customDNS.endPointSecond.empty() && !DnsAddress::isValidIPv4(customDNS.endPointSecond)) {
    showFieldError(2);
    return;
  }
  auto v6Box = dnsV6CheckBox.lock();
  if (v6Box && v6Box->isSelected()) {
    if (!DnsAddress::isValidIPv6(customDNS.endPointV6First)) {
      showFieldError(3);
      return;
    }
    if (!customDNS.endPointV6Second.empty() &&
        !DnsAddress::isValidIPv6(customDNS.endPointV6Second)) {
      showFieldError(4);
      return;
    }
  }
  // The choice between add and update is captured now, so it holds even if the button changes
  // while the probe runs.
  searchDNSCompletionHandler =
      weak_.bind([isUpdate](CustomDnsPopupView& self, bool) { self.probeFinished(isUpdate); });
  // A new probe: whatever an earlier one still has in flight no longer counts.
  dropProbe();
  resolveLatency(probeTarget());
}

// A first IPv6 address takes precedence over the IPv4 one for the DNS query; the ping always goes
// to the first IPv4 address.
std::string CustomDnsPopupView::probeTarget() const {
  return customDNS.endPointV6First.empty() ? customDNS.endPointFirst : customDNS.endPointV6First;
}

// Starts one DNS query of the current probe. It does not advance probe_, so the repeat rounds
// started from finishResolution and pingFinished belong to the same probe.
void CustomDnsPopupView::resolveLatency(const std::string& target) {
  startTime = foundation::Date::now();
  const auto probe = probe_;
  // The handle is kept in host until the query ends or dropProbe lets it go.
  host = query(target,
               weak_.bind([probe, target](CustomDnsPopupView& self, std::optional<double> seconds,
                                          foundation::OptionalError error) {
                 if (probe != self.probe_) return;
                 self.resolutionFinished(target, error, seconds);
               }));
}

// Adapts DnsQuery to the callback form resolveLatency expects: a failure passes an error and no
// latency, a success a latency and no error.
CustomDnsPopupView::Query CustomDnsPopupView::dnsQuery() {
  return [](const std::string& address, QueryCompletion completion) -> std::shared_ptr<void> {
    return net::DnsQuery::start(address, build::kLatencyQueryName,
                                [completion](net::DnsQuery::Result result) {
                                  if (result.error) {
                                    completion(std::nullopt, result.error);
                                  } else {
                                    completion(result.latency, std::nullopt);
                                  }
                                });
  };
}

// Handles the answer to one query. A failure clears both latencies, so that an entry whose last
// word is a failure is not saved; a success also sends a ping, whose time then replaces the
// query's.
void CustomDnsPopupView::resolutionFinished(const std::string& address,
                                            const foundation::OptionalError& error,
                                            std::optional<double> seconds) {
  if (error || !seconds) {
    if (error) {
      foundation::NSLog("resolution failed: " + error->domain + " / " +
                        std::to_string(error->code));
    }
    latencyTime.reset();
    customDNS.latency.reset();
    finishResolution();
    return;
  }
  foundation::NSLog("resolution succeeded:");
  latencyTime = seconds;
  foundation::print("[Velquor]: Selected DNS Server: " + customDNS.name +
                    " Latency: " + foundation::text::number(*seconds));
  // Set before the ping is sent, so an answer that came back at once would find the flag to clear
  // rather than have it set again afterwards.
  echoPending_ = true;
  const auto probe = probe_;
  SimplePingClient::shared().ping(
      customDNS.endPointFirst,
      weak_.bind([probe](CustomDnsPopupView& self, std::optional<std::string> result) {
        if (probe != self.probe_) return;
        self.pingFinished(result);
      }));
  foundation::NSLog("  " + address);
  finishResolution();
}

// Ends one query. With isFirstSearch set, it starts a second query whatever the first gave. After
// that it reports the probe as over only when no ping is awaited: query 1 fails, query 2 fails,
// and the handler runs with no latency.
void CustomDnsPopupView::finishResolution() {
  host.reset();
  if (isFirstSearch) {
    isFirstSearch = false;
    resolveLatency(probeTarget());
    return;
  }
  foundation::print("[Velquor]: Last Search Ended.");
  // No echo is coming to carry the probe on: it ends here, unanswered.
  if (!echoPending_ && searchDNSCompletionHandler) searchDNSCompletionHandler(true);
}

// Takes the ping's time in milliseconds as text and stores seconds: "25" becomes 0.025. The first
// answer starts another query and ping instead of finishing; a later one ends the probe. No answer
// leaves both latencies empty, even if the DNS query succeeded.
void CustomDnsPopupView::pingFinished(const std::optional<std::string>& milliseconds) {
  echoPending_ = false;
  std::optional<double> value;
  if (milliseconds) {
    foundation::print("[Velquor]: Custom DNS Server: " + customDNS.name +
                      " Latency: " + *milliseconds);
    try {
      // std::stod throws on text without a number or out of range; the catch then leaves the value
      // empty, the same as no answer.
      value = std::stod(*milliseconds) / 1000;
    } catch (const std::exception&) {
    }
  }
  latencyTime = value;
  customDNS.latency = value;
  if (isFirstRequest) {
    isFirstRequest = false;
    resolveLatency(probeTarget());
    return;
  }
  if (searchDNSCompletionHandler) searchDNSCompletionHandler(true);
}

// Acts on the latency left by the last answer: none means a toast and closing, a value means
// saving and telling the delegate.
void CustomDnsPopupView::probeFinished(bool isUpdate) {
  // The probe is over: anything of it still under way is dropped.
  dropProbe();
  auto d = delegate.lock();
  if (!latencyTime) {
    sdk::ToastStyle style;
    style.backgroundColor = colors::textGrey();
    style.cornerRadius = 9;
    auto ok = okButton.lock();
    // Keeps OK from starting a new probe while the toast is up; the toast's completion turns it on
    // again and closes the popup.
    if (ok) ok->setUserInteractionEnabled(false);
    // The completion holds weak references, so a toast that outlives the popup neither keeps it
    // alive nor touches freed objects.
    std::weak_ptr<CustomButton> weakOk = ok;
    std::weak_ptr<CustomDnsPopupViewDelegate> weakDelegate = delegate;
    sdk::Toast::show(*contentView, "DNS Connection Unsuccessful", 3, sdk::ToastPosition::center,
                     std::nullopt, std::nullopt, style, [weakOk, weakDelegate](bool) {
                       if (auto ok = weakOk.lock()) ok->setUserInteractionEnabled(true);
                       if (auto d = weakDelegate.lock()) d->closeCustomDnsPopup();
                     });
    return;
  }
  if (isUpdate) {
    saveUpdatedEntry();
  } else {
    saveNewEntry();
  }
  foundation::print("[Velquor]: Custom DNS Latency Time: " +
                    foundation::text::optional(foundation::PlistValue(*latencyTime)));
  if (d) d->didSaveCustomDns(customDNS, isUpdate);
}

// Puts the entry at the front of the user's own list and into the full list with its parallel list
// of names. If either of the latter cannot be read, nothing is written.
void CustomDnsPopupView::saveNewEntry() {
  auto servers = DnsServerPlist::storedDnsServers();
  auto names = DnsServerPlist::storedDnsNames();
  if (!servers || !names) return;
  // No own list yet is not a failure: the first entry starts one.
  auto own = DnsServerPlist::storedCustomDnsServers().value_or(std::vector<DnsServer>{});
  own.insert(own.begin(), customDNS);
  DnsServerPlist::setStoredCustomDnsServers(own);
  // Right after the manual entry, which heads both lists.
  servers->insert(servers->begin() + std::min<std::size_t>(1, servers->size()), customDNS);
  names->insert(names->begin() + std::min<std::size_t>(1, names->size()), customDNS.name);
  DnsServerPlist::setStoredDnsServers(servers);
  DnsServerPlist::setStoredDnsNames(names);
}

// Replaces each stored entry of the same name in place, so its position is kept. An absent own
// list is skipped.
void CustomDnsPopupView::saveUpdatedEntry() {
  auto servers = DnsServerPlist::storedDnsServers();
  auto names = DnsServerPlist::storedDnsNames();
  if (!servers || !names) return;
  if (auto own = DnsServerPlist::storedCustomDnsServers()) {
    for (auto& entry : *own)
      if (entry.name == customDNS.name) entry = customDNS;
    DnsServerPlist::setStoredCustomDnsServers(own);
  }
  for (std::size_t i = 0; i < names->size(); ++i) {
    if ((*names)[i] != customDNS.name) continue;
    // The name's index also addresses the server list; the bound check covers a server list
    // shorter than the names.
    if (i < servers->size()) (*servers)[i] = customDNS;
    (*names)[i] = customDNS.name;
  }
  DnsServerPlist::setStoredDnsServers(servers);
  DnsServerPlist::setStoredDnsNames(names);
}

void CustomDnsPopupView::keyboardWillShowWithNotification(
    const foundation::Notification& notification) {
  followKeyboard(notification, true);
}

void CustomDnsPopupView::keyboardWillHideWithNotification(
    const foundation::Notification& notification) {
  followKeyboard(notification, false);
}

// Moves the bottom constraints of contentView along with the keyboard, using the keyboard's own
// duration and curve. Showing without an end frame changes nothing; hiding returns the constant to
// 0.
void CustomDnsPopupView::followKeyboard(const foundation::Notification& notification,
                                        bool showing) {
  double constant = 0;
  if (showing) {
    const auto end = ui::Keyboard::endFrame(notification);
    if (!end) return;
    // Leaves 10 points above the keyboard and takes off the bottom inset, which the keyboard's
    // height already covers: a height of 336 with an inset of 34 gives 312.
    constant = end->height() - contentView->safeAreaInsets().bottom + 10;
  }
  const double duration = numberOr0(notification, ui::Keyboard::animationDurationUserInfoKey);
  // Raised to at least 0 so that a negative number is never cast to animation options.
  const auto curve = static_cast<ui::AnimationOptions>(
      std::max(0.0, numberOr0(notification, ui::Keyboard::animationCurveUserInfoKey)));
  auto content = contentView;
  // Held by the animation block together with the content view, so both still exist while it runs.
  auto self = shared();
  ui::View::animate(duration, 0, curve, [content, self, constant] {
    for (const auto& constraint : content->constraints())
      if (constraint->firstAttribute() == ui::LayoutAttribute::bottom)
        constraint->setConstant(constant);
    // Laying out inside the block is what makes the new constants animate instead of jumping at
    // the next layout pass.
    if (self) self->layoutIfNeeded();
  });
}

}  // namespace velquor
