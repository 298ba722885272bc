#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/StyledViews.h"
#include "core/DnsServer.h"
#include "foundation/Date.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "foundation/WeakFactory.h"
#include "uikit/Button.h"
#include "uikit/Color.h"
#include "uikit/Label.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/StackView.h"
#include "uikit/TextField.h"
#include "uikit/View.h"

namespace velquor {

class CustomDnsPopupViewDelegate {
 public:
  virtual ~CustomDnsPopupViewDelegate() = default;
  virtual void didSaveCustomDns(const DnsServer& entry, bool isUpdate) = 0;
  virtual void closeCustomDnsPopup() = 0;
};

// Adds one of the user's own resolver entries, or changes one: checks the fields, probes the
// resolver (timed queries and echoes) and stores the entry only when it answered.
class CustomDnsPopupView : public ui::View {
 public:
  // One timed query to the resolver at an address: the seconds from the send to the answer, or
  // the error that ended it. It answers on a later turn of the main run loop, unless the handle
  // it gives back is dropped first, which cancels it.
  using QueryCompletion =
      std::function<void(std::optional<double> seconds, foundation::OptionalError error)>;
  using Query =
      std::function<std::shared_ptr<void>(const std::string& address, QueryCompletion completion)>;

  explicit CustomDnsPopupView(ui::Rect frame = {});
  ~CustomDnsPopupView() override;

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<CustomView> popUpView;
  std::weak_ptr<ui::Label> popUpNameLabel;
  std::weak_ptr<ui::Button> cancelButton;
  std::weak_ptr<CustomButton> okButton;
  std::weak_ptr<ui::StackView> stackView;
  std::weak_ptr<ui::Label> nameLabel;
  std::weak_ptr<ui::TextField> nameTextField;
  std::weak_ptr<CustomView> nameView;
  std::weak_ptr<ui::Label> nameAlertLabel;
  std::weak_ptr<ui::TextField> dnsV4TextField;
  std::weak_ptr<CustomView> dnsV4FirstView;
  std::weak_ptr<ui::Label> dnsV4FirstAlertLabel;
  std::weak_ptr<ui::TextField> dnsV4SecondTextField;
  std::weak_ptr<CustomView> dnsV4SecondView;
  std::weak_ptr<ui::Button> dnsV4CheckBox;
  std::weak_ptr<ui::Label> dnsV4SecondAlertLabel;
  std::weak_ptr<ui::TextField> dnsV6TextField;
  std::weak_ptr<CustomView> dnsV6FirstView;
  std::weak_ptr<ui::Label> dnsV6FirstAlertLabel;
  std::weak_ptr<ui::TextField> dnsV6SecondTextField;
  std::weak_ptr<CustomView> dnsV6SecondView;
  std::weak_ptr<ui::Label> dnsV6SecondAlertLabel;
  std::weak_ptr<ui::Button> dnsV6CheckBox;
  std::weak_ptr<ui::LayoutConstraint> dnsV6TopContraint;
  std::weak_ptr<ui::LayoutConstraint> dnsV6FirstHeightConstraint;
  std::weak_ptr<ui::LayoutConstraint> dnsV6BottomContraint;
  std::weak_ptr<ui::LayoutConstraint> dnsV6SecondHeightConstraint;
  std::weak_ptr<ui::LayoutConstraint> dnsV6BetweenContraint;
  // The main screen, which owns the popup: held weakly so the two do not keep each other.
  std::weak_ptr<CustomDnsPopupViewDelegate> delegate;
  DnsServer customDNS;
  std::function<void(bool)> searchDNSCompletionHandler;
  bool isFirstSearch = true;
  bool isFirstRequest = true;
  // The latest probe value in seconds: a query's time, then an echo's.
  std::optional<double> latencyTime;
  std::optional<foundation::Date> startTime;
  // The query in flight.
  std::shared_ptr<void> host;
  // How the probe queries a resolver: a real DNS query unless a test puts its own.
  Query query = dnsQuery();

  static Query dnsQuery();

  void setupCustomDnsPopupView();
  void resetPopup();
  void hideV6Section();
  void showV6Section();
  void configureForAdd();
  void configureForUpdate(const DnsServer& entry);
  void setFieldState(int tag, ui::Color colour);
  void validateEntry();
  void saveNewEntry();
  void saveUpdatedEntry();

  // The probe.
  void resolveLatency(const std::string& target);
  void resolutionFinished(const std::string& address, const foundation::OptionalError& error,
                          std::optional<double> seconds);
  void finishResolution();
  void pingFinished(const std::optional<std::string>& milliseconds);
  void probeFinished(bool isUpdate);

  // Actions.
  void dismissKeyboard();
  void dnsV6CheckBoxPressed();
  void cancelButtonPressed();
  void okButtonPressed();
  void textFieldChanged(ui::TextField& sender);
  void keyboardWillShowWithNotification(const foundation::Notification& notification);
  void keyboardWillHideWithNotification(const foundation::Notification& notification);

  // As the text fields' delegate.
  void textFieldDidBeginEditing(ui::TextField& field);
  void textFieldDidEndEditing(ui::TextField& field);
  bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                       const std::string& replacement);

 private:
  // Whatever a running probe still has in flight no longer counts.
  void dropProbe();
  // The probe's target: the first IPv6 address when there is one, else the first IPv4.
  std::string probeTarget() const;
  // Moves the keyboard-facing constraints as the notification describes.
  void followKeyboard(const foundation::Notification& notification, bool showing);
  std::shared_ptr<ui::TextField> field(int tag) const;
  std::shared_ptr<CustomView> frameView(int tag) const;
  std::shared_ptr<ui::Label> alertLabel(int tag) const;
  void showFieldError(int tag, const std::optional<std::string>& message = std::nullopt);

  // The fields' delegate: the popup is not yet shared while it sets them up.
  std::shared_ptr<ui::TextFieldDelegate> fieldDelegate_;
  // Each probe has its own number; a result of an earlier one (the popup was closed or OK
  // tapped again) is dropped.
  std::uint64_t probe_ = 0;
  // An echo was started and its result has not come yet.
  bool echoPending_ = false;
  // Notifications, field targets and probe results reach the popup only while it exists.
  foundation::WeakFactory<CustomDnsPopupView> weak_{this};
};

}  // namespace velquor
