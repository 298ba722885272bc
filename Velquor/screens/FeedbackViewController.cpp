/*
 * Collects a feedback text and an optional photo and hands them to the system mail composer, or
 * opens a mail app through a URL when the composer cannot send. The placeholder is ordinary text
 * in the text view, so colour marks the state: light grey for the placeholder, dark for typed
 * text. A photo goes from the permission request through the picker to `selectedImage`, which
 * sendMail attaches. Picker and composer report back to this screen as their delegate.
 */
#include "FeedbackViewController.h"

#include "components/Alerts.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"
#include "uikit/Application.h"
#include "uikit/PhotoLibrary.h"
#include "uikit/TapGestureRecognizer.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

// Percent-encodes a query value: unreserved characters stay, everything else (blanks, "&", "=",
// "+", "#" and every non-ASCII byte) is encoded, so the text cannot end its own parameter.
std::string encodedQueryValue(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Reading bytes as unsigned keeps isalnum defined and both hex indexes within 0 to 15. A blank
  // is 0x20 and becomes %20; a UTF-8 é is two bytes and becomes %C3%A9.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Must differ from light grey, or typed text would be taken for the placeholder and wiped when
// editing starts again.
const ui::Color kTypedTextColour = ui::Color::white(0.129, 1);

}  // namespace

std::shared_ptr<FeedbackViewController> FeedbackViewController::self() {
  return std::static_pointer_cast<FeedbackViewController>(shared_from_this());
}

void FeedbackViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto me = self();
  view()->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      weak_.bind(&FeedbackViewController::dismissKeyboard)));
  if (feedbackTextView) {
    feedbackTextView->setText(kPlaceholder);
    feedbackTextView->setTextColor(ui::Color::lightGray());
    feedbackTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(me));
    feedbackTextView->returnKeyType = ui::ReturnKeyType::done;
  }
  imagePicker = std::make_shared<ui::ImagePickerController>();
  imagePicker->delegate = std::static_pointer_cast<ui::ImagePickerControllerDelegate>(me);
  if (backButton)
    backButton->addTarget(weak_.bind(&FeedbackViewController::backButtonPressed),
                          ui::ControlEvents::touchUpInside);
  if (feedbackImageView)
    feedbackImageView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        weak_.bind(&FeedbackViewController::feedbackImageViewPressed)));
  if (sendButton)
    sendButton->addTarget(weak_.bind(&FeedbackViewController::sendMail),
                          ui::ControlEvents::touchUpInside);
}

void FeedbackViewController::dismissKeyboard() {
  // Ending the edit also leads to textViewDidEndEditing, which puts the placeholder back if the
  // text is empty.
  view()->endEditing(true);
}

void FeedbackViewController::textViewDidBeginEditing(ui::TextView& view) {
  // The colour is tested, not the words, so text the user already typed stays when editing
  // resumes.
  if (view.textColor() == ui::Color::lightGray()) {
    view.setText("");
    view.setTextColor(kTypedTextColour);
  }
}

void FeedbackViewController::textViewDidEndEditing(ui::TextView& view) {
  if (view.text().empty()) {
    view.setText(kPlaceholder);
    view.setTextColor(ui::Color::lightGray());
  }
}

bool FeedbackViewController::textViewShouldChangeText(ui::TextView& view, ui::TextRange,
                                                      const std::string& text) {
  // The return key reads Done, so a lone line break closes the keyboard and is not inserted.
  // Pasted text that merely contains a line break is let through.
  if (text == "\n") {
    view.resignFirstResponder();
    return false;
  }
  return true;
}

void FeedbackViewController::backButtonPressed() {
  if (auto d = delegate.lock()) d->popupDidClose();
  dismiss(true);
}

void FeedbackViewController::feedbackImageViewPressed() {
  auto answered =
      weak_.bind([](FeedbackViewController& screen, ui::PhotoAuthorizationStatus status) {
        if (status == ui::PhotoAuthorizationStatus::denied) {
          showAlert(screen, std::string("Permission Required"),
                    "We need your permission for upload your feedback image", true);
        } else if (status == ui::PhotoAuthorizationStatus::authorized) {
          screen.imagePicker->sourceType = ui::ImagePickerSourceType::photoLibrary;
          screen.imagePicker->allowsEditing = false;
          screen.present(screen.imagePicker, true);
        }
      });
  // The system may answer on a background queue, so the reply moves to the main queue before it
  // touches the screen. Statuses other than denied and authorized do nothing.
  ui::PhotoLibrary::requestAuthorization([answered](ui::PhotoAuthorizationStatus status) {
    foundation::MainQueue::async([answered, status]() mutable { answered(status); });
  });
}

void FeedbackViewController::imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                                         const ui::ImagePickerInfo& info) {
  // Set while a choice is handled, so a second report is ignored. If no image comes, it stays set
  // until the cancel handler clears it.
  if (queueisbusy) return;
  queueisbusy = true;
  // The unedited photo wins; the edited one is only a fallback.
  const auto& image = info.originalImage ? info.originalImage : info.editedImage;
  if (!image) return;  // the picker stays open until cancelled
  if (feedbackImageView) feedbackImageView->setImage(image);
  selectedImage = image;
  picker.dismiss(true);
  queueisbusy = false;
}

void FeedbackViewController::imagePickerDidCancel(ui::ImagePickerController& picker) {
  queueisbusy = false;
  picker.dismiss(true);
}

void FeedbackViewController::sendMail() {
  const std::string text = feedbackTextView ? feedbackTextView->text() : std::string();
  // Comparing the words is needed too, since an untouched text view returns the placeholder and
  // not an empty string.
  if (text == kPlaceholder || text.empty()) {
    showAlert(*this, std::string("Empty Text"), kPlaceholder, false);
    return;
  }
  if (ui::MailComposeViewController::canSendMail()) {
    auto composer = std::make_shared<ui::MailComposeViewController>();
    composer->mailComposeDelegate =
        std::static_pointer_cast<ui::MailComposeViewControllerDelegate>(self());
    composer->setToRecipients({build::kSupportEmail});
    composer->setSubject(kSubject);
    composer->setMessageBody(text, false);
    if (selectedImage) {
      if (auto jpeg = ui::jpegRepresentation(*selectedImage, 0.7))
        composer->addAttachmentData(std::move(*jpeg), "image/jpeg", "Secreen Shoot");
      else
        foundation::NSLog("The chosen photo has no JPEG form; the mail goes without it");
    }
    present(composer, true);
    return;
  }
  // A URL carries text only; a chosen photo travels only through the composer above.
  if (auto url = mailAppComposeURL(build::kSupportEmail, kSubject, text))
    ui::Application::shared().openURL(*url, {}, {});
}

void FeedbackViewController::mailComposeControllerDidFinish(
    ui::MailComposeViewController& controller, ui::MailComposeResult,
    const foundation::OptionalError&) {
  // Whatever the result, this closes just the composer; the feedback screen stays open with its
  // text.
  controller.dismiss(true);
}

std::optional<std::string> FeedbackViewController::mailAppComposeURL(const std::string& to,
                                                                     const std::string& subject,
                                                                     const std::string& body) {
  const std::string s = encodedQueryValue(subject), b = encodedQueryValue(body);
  const std::string candidates[] = {
      "googlegmail://co?to=" + to + "&subject=" + s + "&body=" + b,
      "ms-outlook://compose?to=" + to + "&subject=" + s,
      "ymail://mail/compose?to=" + to + "&subject=" + s + "&body=" + b,
      "readdle-spark://compose?recipient=" + to + "&subject=" + s + "&body=" + b,
  };
  // The first app in list order that can open its URL wins. iOS answers false for schemes not
  // declared in Info.plist, so a new entry here needs one there.
  for (const auto& url : candidates)
    if (ui::Application::shared().canOpenURL(url)) return url;
  // Returned without a canOpenURL test, so the result is never empty.
  return "mailto:" + to + "?subject=" + s + "&body=" + b;
}

}  // namespace velquor
