// The VPN tab's reset after a resolver has been applied: the DNS configuration now owns the
// device's VPN slot, so the VPN page shows itself disconnected.
#include "MainViewController.h"
#include "core/SettingsKeys.h"
#include "core/VPNTime.h"

namespace velquor {

void MainViewController::resetVpnTab() {
  status = ne::VPNStatus::disconnected;
  VPNTime::saveStartTime();
  if (auto& timer = vpnTimer()) timer->invalidate();
  userDefaults->set(Constants::time, 0);
  if (auto label = vpnView->vpnStatusButton.lock()) label->setText("Not Connected");
  if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  if (auto image = vpnView->vpnActionButton.lock())
    image->setImage(ui::Image::named("vpnNotConnected"));
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) {
    animation->stop();
    animation->setAlpha(0);
  }
}

}  // namespace velquor
