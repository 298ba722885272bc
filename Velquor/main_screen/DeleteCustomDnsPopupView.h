#pragma once

#include <memory>
#include <optional>

#include "components/StyledViews.h"
#include "core/DnsServer.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

class DeleteCustomDnsPopupViewDelegate {
 public:
  virtual ~DeleteCustomDnsPopupViewDelegate() = default;
  virtual void deleteCustomDnsConfirmed(const DnsServer& entry) = 0;
  virtual void hideDeleteDnsPopup() = 0;
};

// Asks before one of the user's resolver entries is deleted.
class DeleteCustomDnsPopupView : public ui::View {
 public:
  explicit DeleteCustomDnsPopupView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<CustomView> popUpView;
  std::weak_ptr<ui::Label> descriptionLabel;
  std::weak_ptr<CustomButton> acceptButton;
  std::weak_ptr<ui::Button> cancelButton;
  // The entry awaiting an answer; kept after the popup closes until the next question.
  std::optional<DnsServer> customDNS;
  // The main screen, which owns the popup; a strong reference would only make a cycle.
  std::weak_ptr<DeleteCustomDnsPopupViewDelegate> delegate;

  void cancelButtonPressed();
  void acceptButtonPressed();
};

}  // namespace velquor
