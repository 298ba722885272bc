#pragma once

#include <memory>
#include <optional>
#include <string>

#include "components/StyledViews.h"
#include "foundation/WeakFactory.h"
#include "screens/MainViewControllerDelegate.h"
#include "uikit/Button.h"
#include "uikit/Image.h"
#include "uikit/ImagePickerController.h"
#include "uikit/ImageView.h"
#include "uikit/MailComposeViewController.h"
#include "uikit/TextView.h"
#include "uikit/ViewController.h"

namespace velquor {

// The feedback screen: a message and an optional photo, sent to support through the mail
// composer, or through a mail app's link when the device has no mail account. Made from the
// storyboard "Main" ("FeedbackVC").
class FeedbackViewController : public ui::ViewController,
                               public ui::TextViewDelegate,
                               public ui::ImagePickerControllerDelegate,
                               public ui::MailComposeViewControllerDelegate {
 public:
  static constexpr const char* kPlaceholder = "Please write your feedback";
  static constexpr const char* kSubject = "Ondrix iOS Support";

  std::shared_ptr<ui::Button> backButton;
  std::shared_ptr<ui::TextView> feedbackTextView;
  std::shared_ptr<ui::ImageView> feedbackImageView;
  std::shared_ptr<CustomButton> sendButton;
  bool queueisbusy = false;
  std::shared_ptr<ui::ImagePickerController> imagePicker;
  std::optional<ui::Image> selectedImage;
  std::weak_ptr<MainViewControllerDelegate> delegate;

  void viewDidLoad() override;

  void backButtonPressed();
  void sendMail();
  void feedbackImageViewPressed();
  void dismissKeyboard();

  void textViewDidBeginEditing(ui::TextView& view) override;
  void textViewDidEndEditing(ui::TextView& view) override;
  bool textViewShouldChangeText(ui::TextView& view, ui::TextRange range,
                                const std::string& text) override;

  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override;
  void imagePickerDidCancel(ui::ImagePickerController& picker) override;

  void mailComposeControllerDidFinish(ui::MailComposeViewController& controller,
                                      ui::MailComposeResult result,
                                      const foundation::OptionalError& error) override;

  // The first of the four mail apps the device can open, else the mailto link.
  static std::optional<std::string> mailAppComposeURL(const std::string& to,
                                                      const std::string& subject,
                                                      const std::string& body);

 private:
  std::shared_ptr<FeedbackViewController> self();

  foundation::WeakFactory<FeedbackViewController> weak_{this};
};

}  // namespace velquor
