// The user's own resolver popup, as the main screen opens and closes it.
#include "MainViewController.h"

namespace velquor {

void MainViewController::openCustomDnsPopup(const std::optional<DnsServer>& entry) {
  customDNSPopupView->delegate = std::static_pointer_cast<CustomDnsPopupViewDelegate>(self());
  if (entry) {
    customDNSPopupView->configureForUpdate(*entry);
  } else {
    customDNSPopupView->configureForAdd();
  }
  auto content = customDNSPopupView->contentView;
  ui::View::animate(0.5, [content] { content->setAlpha(1); });
}

void MainViewController::closeCustomDnsPopup() {
  auto popup = customDNSPopupView;
  ui::View::animate(
      0.5, [popup] { popup->contentView->setAlpha(0); },
      [popup](bool finished) {
        // Interrupted, the popup keeps what it shows.
        if (finished) popup->resetPopup();
      });
}

}  // namespace velquor
