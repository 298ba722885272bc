// How the DNS tab shows whether a resolver is applied.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "core/SettingsKeys.h"

namespace velquor {

namespace {

// Holds what differs between the applied and the not-applied look. lookFor fills it by position,
// so a field added or moved here must be moved in both of its lists as well.
struct Look {
  ui::Color colour;
  const char* connection;
  const char* help;
  const char* title;
  ui::Color line;
  bool fieldsEnabled;
  ui::Color fieldText;
  const char* checkbox;
  const char* arrow;
};

Look lookFor(bool connected) {
  if (connected) {
    return {colors::green(),
            "CONNECTED",
            "help-green",
            "STOP",
            colors::lightGreen(),
            false,
            colors::disabledTextGrey(),
            "checkbox-green",
            "arrow-down-green"};
  }
  return {colors::blue(), "NOT CONNECTED",    "help",     "START",          colors::blue(),
          true,           colors::textGrey(), "checkbox", "arrow-down-blue"};
}

}  // namespace

// With a DNS manager the answer comes from DnsConnection; without one it is the flag kept in the
// user defaults. It is read afresh on each call, so two calls around a state change can differ.
bool MainViewController::isConnected() const {
  if (dnsManager()) return DnsConnection::shared().isApplied();
  return userDefaults->boolForKey(Constants::isConnected);
}

ui::Color MainViewController::connectionColour() const {
  return isConnected() ? colors::green() : colors::blue();
}

// Reads the checkbox itself, not the stored setting. While enableV6CheckButtonPressed runs, the
// answer is therefore the old one until setSelected. With no checkbox it is false.
bool MainViewController::ipv6Enabled() const {
  return enableV6CheckButton_ && enableV6CheckButton_->isSelected();
}

// Paints one of the two looks; `connected` picks the column.
static void paint(MainViewController& s, bool connected) {
  const Look look = lookFor(connected);
  s.chooseLabel->setTextColor(look.colour);
  s.activityIndicator->color = look.colour;
  s.connectionLabel->setText(look.connection);
  // The caption is rewritten just for the connected look. In the other look its old text stays,
  // and applyConnectionState hides the label.
  if (connected && s.selectedDns) {
    if (auto caption = s.connectedLabel.lock())
      caption->setText("(" + s.selectedDns->resultName() + ")");
  }
  if (auto help = s.helpButton.lock()) help->setImage(ui::Image::named(look.help));
  s.connectionLabel->setTextColor(look.colour);
  s.startButton->setBackgroundColor(look.colour);
  s.startButton->setTitle(look.title);
  s.line->setBackgroundColor(look.line);
  for (const auto& field :
       {s.dnsFirstTextField, s.dnsLastTextField, s.dnsV6FirstTextField, s.dnsV6SecondTextField}) {
    field->setEnabled(look.fieldsEnabled);
    field->setTextColor(look.fieldText);
  }
  s.dnsFirstView->setBorderColor(look.colour);
  s.dnsFirstLabel->setTextColor(look.colour);
  // Goes over all four rows after the two direct writes above, so an empty first row ends up grey
  // in spite of them. The colour is passed in, which keeps the rows in step with the look chosen
  // by the caller.
  s.updateDnsFieldColors(look.colour);
  // An unticked box is left alone; it gets its selected image in enableV6CheckButtonPressed when
  // it is ticked.
  if (const auto& box = s.enableV6CheckButton(); box && box->isSelected()) {
    box->setImage(ui::Image::named(look.checkbox), ui::ControlState::selected);
  }
  s.downArrow->setImage(ui::Image::named(look.arrow));
}

void MainViewController::showDnsNotConnected() {
  // Another configuration is in force now: the system disabled the DNS one in the same write.
  DnsConnection::shared().disabledBySystem();
  // The look is forced to not connected instead of being taken from isConnected(). Alphas,
  // isConnecting and button interaction stay as they are; applyConnectionState is what resets
  // those.
  paint(*this, false);
  activityIndicator->stopAnimating();
}

void MainViewController::setDnsTabAlpha(double alpha) {
  for (ui::View* v : std::initializer_list<ui::View*>{menuButton.get(), shareButton.lock().get(),
                                                      headerLabel.get(), chooseLabel.get(),
                                                      selectDnsButton.get(), line.get()}) {
    if (v) v->setAlpha(alpha);
  }
}

// First half of a pair: it fades the tab out and blocks START and help until applyConnectionState
// undoes both. Until then isConnecting also makes followSystemDnsState return early, so a system
// update does not repaint the tab in the middle of a request.
void MainViewController::showDnsConnecting() {
  isConnecting = true;
  startButton->setUserInteractionEnabled(false);
  auto help = helpButton.lock();
  if (help) help->setUserInteractionEnabled(false);
  auto screen = self();
  ui::View::animate(0.5, [screen, help] {
    auto& s = *screen;
    s.setDnsTabAlpha(0);
    for (ui::View* v : std::initializer_list<ui::View*>{
             s.dnsFirstView.get(), s.dnsFirstLabel.get(), s.dnsLastView.get(), s.dnsLastLabel.get(),
             s.dnsV6FirstView.get(), s.dnsV6FirstLabel.get(), s.dnsV6SecondView.get(),
             s.dnsV6SecondLabel.get(), s.enableV6Label.get(), s.enableV6CheckButton().get(),
             s.startButton.get()}) {
      if (v) v->setAlpha(0);
    }
    if (help) help->setHidden(true);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             s.connectedLabel.lock(), s.tabbarImage.lock(), s.newVelquorView.lock(),
             s.newVpnButtonView.lock(), s.newSpeedTestView.lock(), s.newAdvancedView.lock()}) {
      if (v) v->setAlpha(0);
    }
    s.activityIndicator->startAnimating();
  });
}

// Second half of the pair begun by showDnsConnecting, also used alone with duration 0 to set the
// tab without a fade. The look is painted before the views fade back in, so they reappear in their
// new colours and texts.
void MainViewController::applyConnectionState(double duration) {
  paint(*this, isConnected());
  isConnecting = false;
  auto screen = self();
  auto help = helpButton.lock();
  ui::View::animate(duration, [screen, help] {
    auto& s = *screen;
    s.setDnsTabAlpha(1);
    // With the IPv6 option off the second and fourth rows stay out of sight.
    if (s.ipv6Enabled()) {
      for (ui::View* v :
           std::initializer_list<ui::View*>{s.dnsLastView.get(), s.dnsLastLabel.get(),
                                            s.dnsV6SecondView.get(), s.dnsV6SecondLabel.get()}) {
        v->setAlpha(1);
      }
    }
    auto caption = s.connectedLabel.lock();
    // Hidden and alpha are separate switches: the loop further down sets the caption's alpha to 1
    // in either state, and this flag is what keeps it out of sight while nothing is applied.
    if (caption) caption->setHidden(!s.isConnected());
    for (ui::View* v : std::initializer_list<ui::View*>{
             s.dnsFirstView.get(), s.dnsFirstLabel.get(), s.dnsV6FirstView.get(),
             s.dnsV6FirstLabel.get(), s.enableV6Label.get(), s.enableV6CheckButton().get(),
             s.startButton.get()}) {
      if (v) v->setAlpha(1);
    }
    if (help) help->setHidden(false);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             caption, s.tabbarImage.lock(), s.newVelquorView.lock(), s.newVpnButtonView.lock(),
             s.newSpeedTestView.lock(), s.newAdvancedView.lock()}) {
      if (v) v->setAlpha(1);
    }
    s.activityIndicator->stopAnimating();
  });
  // Runs right after the animation is started, not in a completion, so the buttons respond again
  // without waiting for the fade.
  startButton->setUserInteractionEnabled(true);
  if (help) help->setUserInteractionEnabled(true);
}

void MainViewController::updateDnsFieldColors(ui::Color colour) {
  const std::pair<ui::TextField*, std::pair<CustomView*, ui::Label*>> rows[] = {
      {dnsFirstTextField.get(), {dnsFirstView.get(), dnsFirstLabel.get()}},
      {dnsLastTextField.get(), {dnsLastView.get(), dnsLastLabel.get()}},
      {dnsV6FirstTextField.get(), {dnsV6FirstView.get(), dnsV6FirstLabel.get()}},
      {dnsV6SecondTextField.get(), {dnsV6SecondView.get(), dnsV6SecondLabel.get()}},
  };
  // A row counts as filled when its text is not empty; validity is not checked, so a half-typed
  // address is coloured too. Callers must set the texts first and call this afterwards.
  for (const auto& [field, frame] : rows) {
    const bool filled = !field->text().empty();
    frame.first->setBorderColor(filled ? colour : colors::idleBorderGrey());
    frame.second->setTextColor(filled ? colour : colors::textGrey());
  }
}

}  // namespace velquor
