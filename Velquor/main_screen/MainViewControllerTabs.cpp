// The four tabs of the bottom bar. The DNS tab is the screen's own view; the other three lay
// their content over it, and the active tab is only what the item looks and content alphas show.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "core/AnalyticsManager.h"
#include "core/DnsServerPlist.h"

namespace velquor {

namespace {

// The outlets are locked when the table is built, so a view that is gone is a null pointer here
// and `show` skips it.
struct TabLook {
  std::shared_ptr<ui::StackView> item;
  std::shared_ptr<ui::ImageView> image;
  std::shared_ptr<ui::Button> title;
  const char* activeImage;
  std::string inactiveImage;
};

void show(const TabLook& tab, bool active) {
  // The active item takes no touches, so the open tab cannot be opened again from the bar. The
  // other items are switched back on by the same call.
  if (tab.item) tab.item->setUserInteractionEnabled(!active);
  if (tab.image)
    tab.image->setImage(ui::Image::named(active ? tab.activeImage : tab.inactiveImage));
  if (tab.title) tab.title->setTitleColor(active ? colors::blue() : colors::tabGrey());
}

}  // namespace

void MainViewController::showActiveTab(Tab active) {
  // Until the user has opened the VPN tab once, its grey icon carries a notification dot.
  const bool vpnSeen = userDefaults->boolForKey("didUserGoVpnPage");
  // Rows are matched to tabs by position: the loop below casts the index to Tab, so the order here
  // must follow the order of that enum. Moving a row without the enum would light the wrong item.
  const TabLook tabs[] = {
      {newVelquorView.lock(), newVelquorLogoImage.lock(), newVelquorButton.lock(), "dnsIconBlue",
       "dnsIconGray"},
      {newVpnButtonView.lock(), vpnButtonImage.lock(), vpnButton.lock(), "vpnBlue",
       vpnSeen ? "vpnGray" : "vpnGrayWithNotification"},
      {newSpeedTestView.lock(), newSpeedTestViewImage.lock(), newSpeedTestViewButtonLabel.lock(),
       "speedBlue", "speedGrey"},
      {newAdvancedView.lock(), newAdvancedViewImage.lock(), newAdvanvedViewButtonLabel.lock(),
       "advancedBlue", "advancedGrey"},
  };
  for (int i = 0; i < 4; ++i) show(tabs[i], static_cast<Tab>(i) == active);
}

// Lays a tab's content over the page, transparent, and leaves the fade to the caller. The frames
// are set again on each opening, while the constraints are made once.
void MainViewController::placeTabContent(ui::View& tab, const std::shared_ptr<ui::View>& content,
                                         bool centreVertically) {
  auto page = view();
  // Must be read before addSubview, which makes the page the superview; afterwards the test could
  // not tell a first opening from a later one.
  const bool firstTime = content->superview() != page;
  content->setAlpha(0);
  page->addSubview(content);
  tab.setFrame(page->bounds());
  content->setFrame(page->bounds());
  // The rules are made the first time only: the content stays in the view once added. They ask
  // for both the full height and the height less the bar; headless, the frame above is what
  // counts, so the content runs under the floating bar.
  if (!firstTime) return;
  // A missing bar image counts as no height. With a page 800 high and a bar of 80, the constant
  // below is 720. It is computed at the first opening and is not updated here later.
  const double barHeight = tabbarImage.lock() ? tabbarImage.lock()->frame().height() : 0;
  content->heightAnchor()
      .constraintEqualToConstant(page->frame().height() - barHeight)
      ->setActive(true);
  content->widthAnchor().constraintEqualTo(page->widthAnchor())->setActive(true);
  content->centerXAnchor().constraintEqualTo(page->centerXAnchor())->setActive(true);
  if (centreVertically)
    content->centerYAnchor().constraintEqualTo(page->centerYAnchor())->setActive(true);
  content->leftAnchor().constraintEqualTo(page->leftAnchor())->setActive(true);
  content->rightAnchor().constraintEqualTo(page->rightAnchor())->setActive(true);
  content->topAnchor().constraintEqualTo(page->topAnchor())->setActive(true);
  content->bottomAnchor().constraintEqualTo(page->bottomAnchor())->setActive(true);
}

void MainViewController::showConnectionArrow() {
  downArrow->setImage(ui::Image::named(isConnected() ? "arrow-down-green" : "arrow-down-blue"));
}

// The results list counts as visible by its alpha, so a list that exists but is faded out gives
// false, as does one that is gone.
bool MainViewController::speedTestResultsVisible() const {
  auto results = speedTestView->dnsListCollectionView.lock();
  return results && results->alpha() != 0;
}

void MainViewController::speedTestButtonPressed() {
  // The DNS item was switched off while its tab was active. It is freed here at once, ahead of
  // showActiveTab, which does not run until the fade is over.
  if (auto dns = newVelquorView.lock()) dns->setUserInteractionEnabled(true);
  dropDown->hide();
  showConnectionArrow();
  speedTestView->delegate = std::static_pointer_cast<SpeedTestViewDelegate>(self());
  auto content = speedTestView->contentView;
  // Comes before the animation because it sets the content's alpha to 0, the value the fade starts
  // from.
  placeTabContent(*speedTestView, content, false);
  if (auto state = speedTestView->stateLabel.lock())
    state->setText("TO SEE RESULTS PLEASE WAIT. WE'RE CHECKING SERVER LIST.");
  auto screen = self();
  // The new content fades in over the old. The advanced content is hidden and the bar repainted in
  // the completion, once the new content is fully shown. The animation block holds the screen
  // itself, while the completion is bound through weak_.
  ui::View::animate(
      0.3,
      [screen, content] {
        content->setAlpha(1);
        // Reloading makes sense once there are results, so the button appears with the list. When
        // the list is not visible the button is left as it was.
        if (screen->speedTestResultsVisible()) screen->reloadButton->setHidden(false);
      },
      weak_.bind([](MainViewController& self, bool) {
        self.advancedView->contentView->setAlpha(0);
        self.showActiveTab(Tab::speedTest);
      }));
}

void MainViewController::advancedButtonViewPressed() {
  dropDown->hide();
  showConnectionArrow();
  auto content = advancedView->contentView;
  // Passes true for vertical centring, which adds one more constraint at the first opening; the
  // speed test passes false.
  placeTabContent(*advancedView, content, true);
  advancedView->delegate = std::static_pointer_cast<AdvancedViewDelegate>(self());
  advancedView->refreshConnectionStatus();
  auto screen = self();
  // Same order as the speed test tab: fade in first, then hide the speed test content and repaint
  // the bar. The reload button belongs to the speed test, so it goes during the fade.
  ui::View::animate(
      0.3,
      [screen, content] {
        content->setAlpha(1);
        screen->reloadButton->setHidden(true);
      },
      weak_.bind([](MainViewController& self, bool) {
        self.speedTestView->contentView->setAlpha(0);
        self.showActiveTab(Tab::advanced);
      }));
}

void MainViewController::vpnViewButtonImagePressed() {
  AnalyticsManager::shared().logEvent(
      "vpn_tab_view",
      foundation::PlistValue::Dictionary{{"from", foundation::PlistValue("bottom_bar")}});
  // Set before showActiveTab reads it in the completion, so from this visit on the grey icon is
  // drawn without the dot.
  userDefaults->set("didUserGoVpnPage", true);
  // The item is switched off and coloured straight away, so the tap shows at once and cannot be
  // repeated during the half-second fade. showActiveTab then sets the final look of the whole bar.
  if (auto item = newVpnButtonView.lock()) item->setUserInteractionEnabled(false);
  if (auto title = vpnButton.lock()) title->setTitleColor(colors::earlyBlue());
  if (auto image = vpnButtonImage.lock()) image->setImage(ui::Image::named("vpnBlue"));
  dropDown->hide();
  auto content = vpnView->contentView;
  content->setAlpha(0);
  placeTabContent(*vpnView, content, true);
  auto screen = self();
  // A cross-fade: the speed test and advanced contents go out in the same block that brings the
  // VPN page in, not in the completion as on those two tabs.
  ui::View::animate(
      0.5,
      [screen, content] {
        content->setAlpha(1);
        screen->speedTestView->contentView->setAlpha(0);
        screen->advancedView->contentView->setAlpha(0);
        screen->reloadButton->setHidden(true);
      },
      weak_.bind([](MainViewController& self, bool) { self.showActiveTab(Tab::vpn); }));
}

// The DNS tab has no content of its own to place, so opening it means fading the other three away.
// selectDnsServer also comes through here and relies on the lists being reloaded before it
// returns.
void MainViewController::mainViewButtonImagePressed() {
  if (auto item = newVelquorView.lock()) item->setUserInteractionEnabled(false);
  if (auto title = newVelquorButton.lock()) title->setTitleColor(colors::earlyBlue());
  if (auto image = newVelquorLogoImage.lock()) image->setImage(ui::Image::named("dnsIconBlue"));
  // The popups and the speed test may have changed the stored lists since the list was filled.
  reloadDnsLists();
  auto screen = self();
  ui::View::animate(
      0.5,
      [screen] {
        screen->speedTestView->contentView->setAlpha(0);
        screen->advancedView->contentView->setAlpha(0);
        screen->vpnView->contentView->setAlpha(0);
        screen->reloadButton->setHidden(true);
      },
      weak_.bind([](MainViewController& self, bool) { self.showActiveTab(Tab::dns); }));
}

}  // namespace velquor
