#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "foundation/WeakFactory.h"
#include "uikit/Driver.h"
#include "uikit/ViewController.h"

namespace ui {

class MailComposeViewController;

enum class MailComposeResult { cancelled, saved, sent, failed };

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeControllerDidFinish(MailComposeViewController& controller,
                                              MailComposeResult result,
                                              const foundation::OptionalError& error) = 0;
};

struct MailAttachment {
  foundation::Data data;
  std::string mimeType;
  std::string fileName;
};

// The system's mail composer, filled by the app. The user's answer comes from the device setting,
// else from the shell (`mail send|cancel|save|fail`) or a test (`finish`). A sent message is
// written as an RFC 5322 file (MIME, one part per attachment) into the device's outbox.
class MailComposeViewController : public ViewController {
 public:
  static constexpr const char* errorDomain = "MFMailComposeErrorDomain";
  enum ErrorCode : long { sendFailed = 1, saveFailed = 0 };

  // A swipe does not close the composer: the phone asks about the draft instead, and the user
  // answers with send, cancel or save.
  MailComposeViewController() { isModalInPresentation = true; }

  // A mail account is set up on the device.
  static bool canSendMail();
  // The front-most composer on screen, if any.
  static std::shared_ptr<MailComposeViewController> shown();

  std::weak_ptr<MailComposeViewControllerDelegate> mailComposeDelegate;
  void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  void setMessageBody(std::string body, bool isHTML) {
    body_ = std::move(body);
    isHTML_ = isHTML;
  }
  void addAttachmentData(foundation::Data data, std::string mimeType, std::string fileName) {
    attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
  }

  const std::vector<std::string>& toRecipients() const { return recipients_; }
  const std::string& subject() const { return subject_; }
  const std::string& messageBody() const { return body_; }
  const std::vector<MailAttachment>& attachments() const { return attachments_; }

  // The user leaves the composer; a send writes the message first (a write that fails ends as
  // `failed` with the error). The delegate dismisses; without one the composer stays.
  DriverResult finish(MailComposeResult answer);
  // How the composer ended, once it has: what the delegate was told.
  std::optional<MailComposeResult> result() const { return result_; }
  const foundation::OptionalError& finishError() const { return finishError_; }
  // The message as the outbox file holds it; a `sendFailed` error saying why when a header would
  // not be well formed (a line break or control character in an address or the subject).
  foundation::Expected<std::string> rfc5322Message() const;

  void loadView() override;
  void viewDidAppear(bool animated) override;

 private:
  std::optional<MailComposeResult> result_;
  foundation::OptionalError finishError_;
  std::vector<std::string> recipients_;
  std::string subject_;
  std::string body_;
  bool isHTML_ = false;
  std::vector<MailAttachment> attachments_;
  bool finished_ = false;

  foundation::WeakFactory<MailComposeViewController> weak_{this};
};

}  // namespace ui
