// The VPN page's display of the tunnel's state, the connection clock, the result screens at
// their moments, and the "Best Location" pick from the measured pings.
#include <cstdio>

#include "MainScreenColors.h"
#include "MainViewController.h"
#include "core/VPNTime.h"
#include "foundation/Console.h"
#include "screens/PromotedApps.h"
#include "sdk/RemoteImageLoader.h"

namespace velquor {

namespace {

// An empty result means "leave the colour alone": setVpnStatusText changes the text and skips the
// colour when it gets nullopt.
std::optional<ui::Color> colourOf(VpnDisplay::Colour colour) {
  switch (colour) {
    case VpnDisplay::Colour::keep:
      return std::nullopt;
    case VpnDisplay::Colour::blue:
      return colors::blue();
    case VpnDisplay::Colour::orange:
      return colors::orange();
    case VpnDisplay::Colour::green:
      return colors::vpnGreen();
  }
  // Reached just for a value outside the cases above, which is then treated like `keep`.
  return std::nullopt;
}

// Null stands for `keep`, so the caller's null check leaves the current image in place.
const char* imageOf(VpnDisplay::Button button) {
  switch (button) {
    case VpnDisplay::Button::keep:
      return nullptr;
    case VpnDisplay::Button::notConnected:
      return "vpnNotConnected";
    case VpnDisplay::Button::connecting:
      return "vpnConnecting";
    case VpnDisplay::Button::connected:
      return "vpnConnected";
  }
  return nullptr;
}

}  // namespace

// Renders what the connection derived; the page decides nothing here.
void MainViewController::vpnDisplayDidChange(const VpnDisplay& display) {
  // The fields are handled independently, and `keep` or `none` leaves that part of the page
  // untouched. An update can therefore carry a single change, such as a new status text, without
  // disturbing the clock or the animation.
  switch (display.controls) {
    case VpnDisplay::Controls::keep:
      break;
    case VpnDisplay::Controls::actionOff:
    case VpnDisplay::Controls::actionOn:
      // Both values share this branch: actionOn enables the button and actionOff disables it. The
      // menu and the server list are not affected.
      if (auto button = vpnView->vpnActionButton.lock())
        button->setUserInteractionEnabled(display.controls == VpnDisplay::Controls::actionOn);
      break;
    // Ends a VPN action: it undoes the touch blocks that beginVpnToggle and startOrStopVpn put on
    // the menu, the server list and the action button.
    case VpnDisplay::Controls::back:
      showTabBarAfterVpnAction();
      setVpnControlsInteraction(true);
      break;
  }
  if (const char* image = imageOf(display.button)) setVpnActionImage(image);
  if (display.status != VpnDisplay::Status::keep)
    setVpnStatusText(description(display.status), colourOf(display.colour));
  switch (display.clock) {
    case VpnDisplay::Clock::keep:
      break;
    case VpnDisplay::Clock::running:
      // Ticks into the screen while it exists; the ticker it replaces stops.
      vpnTimer() = foundation::RunLoop::main().scheduledTimer(
          1.0, true, action(&MainViewController::timerAction));
      if (auto label = vpnView->timeLabel.lock()) label->setAlpha(1);
      break;
    case VpnDisplay::Clock::stopped:
    case VpnDisplay::Clock::zero:
      // Both cases stop the ticker and hide the label, but `stopped` leaves the last time in the
      // text, while `zero` resets it. vpnActionRequested reads that text even when the label is
      // hidden.
      vpnTimer().invalidate();
      if (auto label = vpnView->timeLabel.lock()) {
        label->setAlpha(0);
        if (display.clock == VpnDisplay::Clock::zero) label->setText("00:00:00");
      }
      break;
  }
  switch (display.animation) {
    case VpnDisplay::Animation::keep:
      break;
    case VpnDisplay::Animation::play:
      if (auto animation = vpnView->vpnButtonAnimationView.lock()) animation->play();
      break;
    // The animation block is empty; the work is in the completion. Unlike `play`, this also sets
    // the view's alpha to 1, which is needed after `stopped` has set it to 0.
    case VpnDisplay::Animation::playShown:
      ui::View::animate(
          0.5, [] {},
          weak_.bind([](MainViewController& screen, bool) { screen.playVpnButtonAnimation(); }));
      break;
    case VpnDisplay::Animation::stopped:
      if (auto animation = vpnView->vpnButtonAnimationView.lock()) {
        animation->stop();
        animation->setAlpha(0);
      }
      break;
  }
  switch (display.result) {
    case VpnDisplay::Result::none:
      break;
    case VpnDisplay::Result::connected:
      makeVpnConnectedViewController();
      // Set before presenting, on the instance made just above. The check is needed because the
      // storyboard may not have produced one.
      if (connectedVC) connectedVC->isConnected = true;
      presentConnectedResult();
      break;
    case VpnDisplay::Result::disconnected:
      makeVpnDisconnectedViewController();
      if (disconnectedVC) present(disconnectedVC, true);
      break;
  }
  if (display.country) showCountry(*display.country);
  if (display.dnsNotConnected) showDnsNotConnected();
  for (const char* line : display.lines) foundation::print(line);
}

void MainViewController::playVpnButtonAnimation() {
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) {
    animation->setAlpha(1);
    animation->play();
  }
}

void MainViewController::restoreVpnCountry() {
  showCountry(vpnConnection->storedCountry());
}

// Shows either a remote flag or the bundled icon. The name is set in both cases, and a missing
// flag view does not prevent that.
void MainViewController::showCountry(const VpnDisplay::Country& country) {
  if (auto label = vpnView->selectedCountryNameLabel.lock()) label->setText(country.name);
  if (!country.bestLocationIcon) {
    loadFlag(country.flagUrl);
  } else if (auto flag = vpnView->countryFlagImageView.lock()) {
    // The remote address is cleared before the bundled icon is set, so the view no longer refers
    // to the previous country's flag.
    flag->setRemoteImageURL(std::nullopt);
    flag->setImage(ui::Image::named("bestLocationIcon"));
  }
}

void MainViewController::pickBestLocationServer() {
  vpnConnection->pickBestLocationServer();
}

// The time is read afresh from VPNTime on each tick instead of being counted here, so a late or
// missed tick does not make the clock drift.
void MainViewController::timerAction() {
  if (auto label = vpnView->timeLabel.lock())
    label->setText(formatElapsed(VPNTime::elapsedSeconds()));
}

// Whole hours are taken out first, then the minutes left over. For 3725 seconds that is 1 hour, 62
// - 60 = 2 minutes and 5 seconds, giving "01:02:05". Two digits are a minimum, so 360000 seconds
// gives "100:00:00".
std::string MainViewController::formatElapsed(long seconds) {
  const long hours = seconds / 3600;
  const long minutes = seconds / 60 - hours * 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02li:%02li:%02li", hours, minutes, seconds % 60);
  return text;
}

// The pick needs the servers, so it is made again when the list arrives.
void MainViewController::serverListDidLoad() {
  pickBestLocationServer();
}

// Switches the three controls together; an outlet that is gone is skipped and does not stop the
// others. Alpha is not touched, so a faded control stays faded.
void MainViewController::setVpnControlsInteraction(bool enabled) {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(enabled);
  if (auto button = vpnView->menuButton.lock()) button->setUserInteractionEnabled(enabled);
  if (auto control = vpnView->serverListButton.lock()) control->setUserInteractionEnabled(enabled);
}

void MainViewController::setVpnStatusText(const std::string& text,
                                          std::optional<ui::Color> colour) {
  auto label = vpnView->vpnStatusButton.lock();
  if (!label) return;
  label->setText(text);
  if (colour) label->setTextColor(colour);
}

// The page's flag loads as the list's flags do: through the remote image loader, with nothing
// shown until the image is there and nothing when it fails; a text that is no address gives the
// loader nothing.
void MainViewController::loadFlag(const std::optional<std::string>& address) {
  auto flag = vpnView->countryFlagImageView.lock();
  if (!flag) return;
  if (auto url = urlFromText(address.value_or(""))) {
    sdk::RemoteImageLoader::shared().setImage(flag, *url);
    return;
  }
  // Without a usable address the old flag must not stay beside the new country name, so both
  // address and image are cleared.
  flag->setRemoteImageURL(std::nullopt);
  flag->setImage(std::nullopt);
}

void MainViewController::setVpnActionImage(const char* name) {
  if (auto image = vpnView->vpnActionButton.lock()) image->setImage(ui::Image::named(name));
}

}  // namespace velquor
