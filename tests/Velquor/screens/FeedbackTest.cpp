/*
 * Tests the feedback screen from the menu onwards: a message, with or without a photo, goes
 * through the mail composer into an outbox folder or, without a mail account, to another mail app
 * by URL. The fixture first has Python write two photos into a temporary library. After a send, a
 * second script reads the queued message back, so the result is judged by tools other than the
 * app's own code. Tests that expect the composer must set a mail account before sending. The rest
 * cover empty text, a full disk and denied access to photos.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MenuFixture.h"
#include "foundation/FileSystem.h"
#include "screens/FeedbackViewController.h"
#include "uikit/Application.h"
#include "uikit/MailComposeViewController.h"
#include "velquor/BuildSettings.h"

namespace {

using velquor::FeedbackViewController;

// Two 8 x 4 photos, red on the left half and blue on the right: a PNG written by Python, and the
// same pixels as a JPEG written by libjpeg-turbo's cjpeg at quality 95.
constexpr const char* kPhotoWriter = R"PY(
import struct, subprocess, sys, zlib
folder = sys.argv[1]
w, h = 8, 4
pixels = b''.join(bytes((255, 0, 0) if x < w // 2 else (0, 0, 255)) for y in range(h) for x in range(w))
rows = b''.join(b'\0' + pixels[y * w * 3:(y + 1) * w * 3] for y in range(h))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
with open(folder + '/sunset.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
subprocess.run(['cjpeg', '-quality', '95', '-outfile', folder + '/beach.jpg'],
               input=b'P6\n%d %d\n255\n' % (w, h) + pixels, check=True)
)PY";

class FeedbackTest : public menutest::MenuTest {
 protected:
  // Points the device at the photo folder before the screen is opened. The check is an EXPECT
  // because gtest's ASSERT macros return from the function, which a constructor does not allow.
  FeedbackTest() {
    device.settings().photoLibraryDirectory = photos.path();
    EXPECT_TRUE(vtest::runPython(kPhotoWriter, {photos.path()}));
  }

  // The second on the clock lets the screen come to the top. If another screen is there, this
  // records a failure and returns null without ending the test, so callers assert the result
  // before using it.
  std::shared_ptr<FeedbackViewController> openFeedback() {
    openMenu();
    tap("feedbackButton");
    device.advance(1);
    auto feedback = std::dynamic_pointer_cast<FeedbackViewController>(window->topViewController());
    EXPECT_TRUE(feedback);
    return feedback;
  }

  // The only message in the outbox, as Python's email module reads it: one line each for the
  // recipients, the subject, the body, then each attachment as its name and type, and, read by
  // walking its markers and decoded by libjpeg-turbo's djpeg, the frame's size, the first value
  // of its first quantisation table (10 at quality 0.7) and the colours of the top corners.
  std::optional<std::string> readOutbox() {
    // Exactly one message must be in the folder. The quantisation value tells a new encoding from
    // a copied file: the standard table begins with 16, which quality 70 scales by 60 percent to
    // 9.6, rounded to 10, while quality 95 gives 2. Line breaks in the body become bars, so that
    // the body stays on one line of the result.
    return vtest::runPython(R"PY(
import email, email.policy, os, subprocess, sys
folder = sys.argv[1]
names = sorted(os.listdir(folder))
assert len(names) == 1, names
with open(os.path.join(folder, names[0]), 'rb') as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
print(m['To'])
print(m['Subject'])
print(m.get_body(preferencelist=('plain',)).get_content().replace('\n', '|'))
def colour(p):
    r, g, b = p
    if r > 180 and g < 90 and b < 90: return 'red'
    if b > 180 and r < 90 and g < 90: return 'blue'
    return 'other%s' % (p,)
for part in m.iter_attachments():
    data = part.get_content()
    assert data[:2] == b'\xff\xd8' and data[-2:] == b'\xff\xd9', data[:4].hex()
    at, size, quant = 2, None, None
    while data[at + 1] != 0xda:
        assert data[at] == 0xff
        length = int.from_bytes(data[at + 2:at + 4], 'big')
        body = data[at + 4:at + 2 + length]
        if data[at + 1] == 0xdb and quant is None: quant = body[1]
        if data[at + 1] == 0xc0: size = (int.from_bytes(body[3:5], 'big'), int.from_bytes(body[1:3], 'big'))
        at += 2 + length
    w, h = size
    ppm = subprocess.run(['djpeg', '-pnm'], input=data, capture_output=True, check=True).stdout
    header = b'P6\n%d %d\n255\n' % (w, h)
    assert ppm.startswith(header), ppm[:20]
    pixels = ppm[len(header):]
    print(part.get_filename(), part.get_content_type(), '%dx%d' % size, 'q%d' % quant,
          colour(pixels[0:3]), colour(pixels[(w - 1) * 3:w * 3]))
)PY",
                            {device.device().mailOutbox()});
  }

  // Picks the library's photo, writes a message and sends it through the composer.
  void sendWithPhoto(const std::shared_ptr<FeedbackViewController>& feedback,
                     const std::string& photo, const std::string& text) {
    // Expects an open feedback screen and a mail account already set. A failed ASSERT leaves only
    // this helper, so the calling test still goes on to read the outbox.
    tap("feedbackImageView");
    device.advance(1);
    EXPECT_EQ(shellCommand("pick-photo " + photo), "picked " + photo + "\n");
    device.advance(1);
    EXPECT_EQ(window->topViewController(), feedback);
    ASSERT_TRUE(feedback->selectedImage);
    EXPECT_EQ(feedback->selectedImage->size, (ui::Size{8, 4}));
    tap("feedbackTextView");
    type("feedbackTextView", text);
    tap("sendButton");
    device.advance(1);
    ASSERT_TRUE(ui::MailComposeViewController::shown());
    EXPECT_EQ(shellCommand("mail send"), "mail composer: send\n");
    device.advance(1);
  }

  // Members are built before the constructor's body runs, so the folder exists by the time the
  // script writes into it.
  vtest::TemporaryDirectory photos;
};

TEST_F(FeedbackTest, AMessageWithAPhotoGoesThroughTheComposerIntoTheOutbox) {
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->feedbackTextView->text(), "Please write your feedback");

  tap("feedbackImageView");
  device.advance(1);
  // An unknown name is refused without closing the picker: the next command picks a photo with no
  // further tap on the image view.
  EXPECT_EQ(shellCommand("pick-photo nothing.jpg"),
            "refused: the photo library has no photo named nothing.jpg\n");
  EXPECT_EQ(shellCommand("pick-photo beach.jpg"), "picked beach.jpg\n");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), feedback);
  ASSERT_TRUE(feedback->selectedImage);
  EXPECT_EQ(feedback->selectedImage->size, (ui::Size{8, 4}));
  EXPECT_EQ(feedback->feedbackImageView->image(), feedback->selectedImage);

  const std::string message = "Fast & simple, merci — ça marche.\nSecond line";
  tap("feedbackTextView");
  type("feedbackTextView", "Fast & simple, merci — ça marche.");
  // The line break is inserted as pasted text because a typed one acts as the Done key, which ends
  // editing and adds no break.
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

  // The photo's pixels, encoded anew at quality 0.7.
  EXPECT_EQ(readOutbox(), std::string(velquor::build::kSupportEmail) +
                              "\nOndrix iOS Support\nFast & simple, merci — ça marche.|Second "
                              "line\nSecreen Shoot image/jpeg 8x4 q10 red blue\n");
}

TEST_F(FeedbackTest, AMessageTheFullDiskCannotQueueEndsFailedAndTheTextStays) {
  // The system's mail folder on a small file system of its own, filled to the last byte.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string mail = device.device().systemArea() + "/Mail";
  // The folder has to exist first, as a mount needs a directory to attach to.
  ASSERT_TRUE(foundation::fs::createDirectories(mail));
  // In the device's own mount namespace: the device reaches its files from the descriptor it
  // holds, which sees the mounts of the namespace it was opened in.
  if (::mount("tmpfs", mail.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Created only once the mount has succeeded, and undone on every way out of the test, a failed
  // assertion included. MNT_DETACH takes the file system out of the tree at once, even if
  // something still has a file open on it.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mail};
  // Made after the mount, which would hide a folder created earlier, and before the filling, so
  // that it is sure to find room.
  ASSERT_TRUE(foundation::fs::createDirectories(mail + "/Outbox"));
  {
    // The inner block closes the filler, and so flushes it, before the app tries to write its
    // message.
    std::ofstream filler(mail + "/filler");
    const std::string block(4096, 'x');
    // Writes until the stream fails. The 64k file system holds at most sixteen such blocks, so
    // this ends quickly.
    while (filler.write(block.data(), block.size())) {
    }
  }
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  tap("feedbackTextView");
  type("feedbackTextView", "Kept when the disk is full");
  tap("sendButton");
  device.advance(1);
  ASSERT_TRUE(ui::MailComposeViewController::shown());
  const std::string said = shellCommand("mail send");
  EXPECT_EQ(said.rfind("mail composer: send failed: The message could not be queued: ", 0), 0u)
      << said;
  // This is the system's text for a full device, so the failure is shown to come from the lack of
  // space and not from some other error.
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  device.advance(1);
  EXPECT_EQ(window->topViewController(), feedback) << "the composer goes, the screen stays";
  EXPECT_EQ(feedback->feedbackTextView->text(), "Kept when the disk is full");
  // No partly written message may stay behind in the outbox.
  EXPECT_TRUE(std::filesystem::is_empty(mail + "/Outbox"));
}

// Both photos hold the same pixels, so the expected attachment line equals that of the JPEG test.
// The attachment is a JPEG whatever format was picked.
TEST_F(FeedbackTest, APngPhotoGoesAsAJpegOfItsPixels) {
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  sendWithPhoto(feedback, "sunset.png", "With a PNG");
  EXPECT_EQ(readOutbox(), std::string(velquor::build::kSupportEmail) +
                              "\nOndrix iOS Support\nWith a PNG\n"
                              "Secreen Shoot image/jpeg 8x4 q10 red blue\n");
}

TEST_F(FeedbackTest, WithoutMailTheFirstMailAppThatCanOpenTakesTheMessage) {
  struct Case {
    // A set keeps no record of the order in which names are written here, so the first case shows
    // the app's own preference: googlegmail is taken although readdle-spark can open too.
    std::set<std::string> installed;
    std::string opened;  // empty: nothing opens
  };
  const std::string to = velquor::build::kSupportEmail;
  const std::string subject = "Ondrix%20iOS%20Support";
  // The typed text after percent encoding: the ampersand becomes %26 and the equals sign %3D, so
  // neither can be read as part of the query, and é becomes its two UTF-8 bytes, %C3%A9.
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
    // Counted just before the send, so that the check is for one more opened URL, or for none in
    // the last case.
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
    // Every case ends on the feedback screen, and a new launch gives the next one a fresh start
    // before it opens the menu again.
    relaunch();
  }
}

TEST_F(FeedbackTest, AnEmptyMessageOrTheUntouchedPlaceholderIsRefused) {
  // With an account present the composer could be shown, so its absence at the end is due to the
  // text alone.
  device.settings().mailAccount = "owner@device.test";
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback);
  tap("sendButton");
  EXPECT_EQ(takeAlert(),
            std::make_pair(std::string("Empty Text"), std::string("Please write your feedback")));
  // The placeholder typed by the user counts as empty too; the Done key adds no line break.
  tap("feedbackTextView");
  // The first tap into the field clears the placeholder, so what follows is typed into an empty
  // view.
  EXPECT_EQ(feedback->feedbackTextView->text(), "");
  // The final line break is the Done key. It ends editing and leaves the placeholder's exact
  // wording as the text, which is refused like an empty one.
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
  // The alert's button must lead to the system settings, seen here as the last URL the application
  // was asked to open.
  ASSERT_TRUE(ui::Driver::tap("SETTINGS"));
  device.advance(1);
  EXPECT_EQ(ui::Application::shared().record().openedUrls.back(),
            ui::Application::openSettingsURLString);
  tap("backButton");
  device.advance(1);
  EXPECT_EQ(window->topViewController(), menu);
}

}  // namespace
