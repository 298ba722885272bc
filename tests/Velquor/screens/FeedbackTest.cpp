#include <gtest/gtest.h>

#include <fstream>

#include "MenuFixture.h"
#include "foundation/FileSystem.h"
#include "main_screen/FeedbackViewController.h"
#include "uikit/Application.h"
#include "uikit/MailComposeViewController.h"
#include "velquor/BuildSettings.h"

namespace {

using velquor::FeedbackViewController;

// The smallest file the photo library takes as a 3 x 2 JPEG: start, a JFIF header, a baseline
// frame header, end.
const foundation::Data kJpeg = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xc0,
                                0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x03, 0x03, 0x01, 0x22, 0x00,
                                0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xd9};

class FeedbackTest : public menutest::MenuTest {
 protected:
  FeedbackTest() {
    device.settings().photoLibraryDirectory = photos.path();
    foundation::fs::writeAtomically(photos.path() + "/beach.jpg", kJpeg);
  }

  std::shared_ptr<FeedbackViewController> openFeedback() {
    openMenu();
    tap("feedbackButton");
    device.advance(1);
    auto feedback = std::dynamic_pointer_cast<FeedbackViewController>(window->topViewController());
    EXPECT_TRUE(feedback);
    return feedback;
  }

  // The only message in the outbox, as Python's email module reads it: one line each for the
  // recipients, the subject, the body, then the attachments as "name type hex".
  std::optional<std::string> readOutbox() {
    return vtest::runPython(R"PY(
import email, email.policy, os, sys
folder = sys.argv[1]
names = sorted(os.listdir(folder))
assert len(names) == 1, names
with open(os.path.join(folder, names[0]), 'rb') as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
print(m['To'])
print(m['Subject'])
print(m.get_body(preferencelist=('plain',)).get_content().replace('\n', '|'))
for part in m.iter_attachments():
    print(part.get_filename(), part.get_content_type(), part.get_content().hex())
)PY",
                            {device.device().mailOutbox()});
  }

  vtest::TemporaryDirectory photos;
};

TEST_F(FeedbackTest, AMessageWithAPhotoGoesThroughTheComposerIntoTheOutbox) {
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->feedbackTextView->text(), "Please write your feedback");

  tap("feedbackImageView");
  device.advance(1);
  EXPECT_EQ(shellCommand("pick-photo nothing.jpg"),
            "refused: the photo library has no photo named nothing.jpg\n");
  EXPECT_EQ(shellCommand("pick-photo beach.jpg"), "picked beach.jpg\n");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), feedback);
  ASSERT_TRUE(feedback->selectedImage);
  EXPECT_EQ(feedback->selectedImage->size, (ui::Size{3, 2}));
  EXPECT_EQ(feedback->feedbackImageView->image(), feedback->selectedImage);

  const std::string message = "Fast & simple, merci — ça marche.\nSecond line";
  tap("feedbackTextView");
  type("feedbackTextView", "Fast & simple, merci — ça marche.");
  ASSERT_TRUE(feedback->feedbackTextView->insertText("\nSecond line"));  // pasted
  tap("sendButton");
  device.advance(1);
  auto composer = ui::MailComposeViewController::shown();
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{velquor::build::kSupportEmail});
  EXPECT_EQ(shellCommand("mail send"), "mail composer: send\n");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), feedback) << "the composer goes, the screen stays";
  EXPECT_EQ(feedback->feedbackTextView->text(), message);

  std::string hex;
  for (auto byte : kJpeg) {
    static const char* digits = "0123456789abcdef";
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  EXPECT_EQ(readOutbox(), std::string(velquor::build::kSupportEmail) +
                              "\nOndrix iOS Support\nFast & simple, merci — ça marche.|Second "
                              "line\nSecreen Shoot image/jpeg " +
                              hex + "\n");
}

TEST_F(FeedbackTest, WithoutMailTheFirstMailAppThatCanOpenTakesTheMessage) {
  struct Case {
    std::set<std::string> installed;
    std::string opened;  // empty: nothing opens
  };
  const std::string to = velquor::build::kSupportEmail;
  const std::string subject = "Ondrix%20iOS%20Support";
  const std::string body = "Hi%20%26%20thanks%3D%C3%A9";
  const Case cases[] = {
      {{"readdle-spark", "googlegmail"},
       "googlegmail://co?to=" + to + "&subject=" + subject + "&body=" + body},
      {{"ms-outlook"}, "ms-outlook://compose?to=" + to + "&subject=" + subject},
      {{"readdle-spark"},
       "readdle-spark://compose?recipient=" + to + "&subject=" + subject + "&body=" + body},
      {{"mailto"}, "mailto:" + to + "?subject=" + subject + "&body=" + body},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    device.settings().installedAppSchemes = c.installed;
    auto feedback = openFeedback();
    ASSERT_TRUE(feedback);
    tap("feedbackTextView");
    type("feedbackTextView", "Hi & thanks=é");
    const auto before = ui::Application::shared().record().openedUrls.size();
    tap("sendButton");
    device.advance(1);
    const auto& opened = ui::Application::shared().record().openedUrls;
    if (c.opened.empty()) {
      EXPECT_EQ(opened.size(), before);
    } else {
      ASSERT_EQ(opened.size(), before + 1);
      EXPECT_EQ(opened.back(), c.opened);
    }
    EXPECT_EQ(window->topViewController(), feedback);
    relaunch();
  }
}

TEST_F(FeedbackTest, AnEmptyMessageOrTheUntouchedPlaceholderIsRefused) {
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  tap("sendButton");
  EXPECT_EQ(takeAlert(),
            std::make_pair(std::string("Empty Text"), std::string("Please write your feedback")));
  // The placeholder typed by the user counts as empty too; the Done key adds no line break.
  tap("feedbackTextView");
  EXPECT_EQ(feedback->feedbackTextView->text(), "");
  type("feedbackTextView", "Please write your feedback\n");
  EXPECT_FALSE(feedback->feedbackTextView->isEditing());
  tap("sendButton");
  EXPECT_EQ(takeAlert(),
            std::make_pair(std::string("Empty Text"), std::string("Please write your feedback")));
  EXPECT_FALSE(ui::MailComposeViewController::shown());
}

TEST_F(FeedbackTest, DeniedPhotosAskForThePermissionAndBackClosesTheScreen) {
  device.settings().photoPermission = device::PhotoPermission::deny;
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  tap("feedbackImageView");
  device.advance(1);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Permission Required");
  EXPECT_EQ(alert->message(), "We need your permission for upload your feedback image");
  ASSERT_TRUE(ui::Driver::tap("SETTINGS"));
  device.advance(1);
  EXPECT_EQ(ui::Application::shared().record().openedUrls.back(),
            ui::Application::openSettingsURLString);
  tap("backButton");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), menu);
}

}  // namespace
