// The phone's mail composer and the images read from the photo library.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/Python.h"
#include "testing/TestDevice.h"
#include "uikit/Image.h"
#include "uikit/MailComposeViewController.h"

namespace {

// Builds a 33-byte PNG head with no pixel data: signature, IHDR length and type, the two sizes,
// then depth 8, colour type 2 and three zero bytes. The last four zeros stand where the chunk's
// CRC goes and are not computed, so the cases below show that the size is read without a matching
// checksum.
foundation::Data png(std::uint32_t width, std::uint32_t height) {
  foundation::Data d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // PNG stores its sizes big-endian, width first: 1024 is pushed as 0, 0, 4, 0.
  for (auto v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<std::uint8_t>(v >> shift));
  d.insert(d.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
  return d;
}

// Start, an APP0 segment, fill bytes, a progressive frame header of `width` x `height`.
foundation::Data jpeg(std::uint16_t width, std::uint16_t height) {
  // A JPEG frame header holds the height before the width, both big-endian, the reverse of the
  // parameter order here: 640 x 480 gives 01 e0 and then 02 80. The extra 0xff before 0xc2 is a
  // fill byte that a reader has to step over to find the marker.
  return {0xff,
          0xd8,
          0xff,
          0xe0,
          0x00,
          0x04,
          0x00,
          0x00,
          0xff,
          0xff,
          0xc2,
          0x00,
          0x0b,
          0x08,
          static_cast<std::uint8_t>(height >> 8),
          static_cast<std::uint8_t>(height),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(width),
          0x01,
          0x01,
          0x11,
          0x00,
          0xff,
          0xd9};
}

TEST(ImageFromDataTest, SizesComeFromPngAndJpegHeadersAndAnythingElseIsRefused) {
  struct Case {
    const char* name;
    foundation::Data bytes;
    std::optional<ui::Size> size;
  };
  auto truncated = jpeg(640, 480);
  // Fifteen bytes end after the high byte of the height, so the frame marker is found but its
  // sizes cannot be read whole.
  truncated.resize(15);
  auto shortPng = png(4, 4);
  // Twenty bytes keep the signature, the chunk head and the width, and cut off the height.
  shortPng.resize(20);
  auto overlong = jpeg(640, 480);
  // Byte 5 is the low byte of the segment length, so the length goes from 4 to 240 in a file of 24
  // bytes.
  overlong[5] = 0xf0;  // APP0 claims more bytes than the file has
  const Case cases[] = {
      {"png", png(1024, 768), ui::Size{1024, 768}},
      {"jpeg", jpeg(640, 480), ui::Size{640, 480}},
      {"png of zero width", png(0, 7), std::nullopt},
      {"truncated png", shortPng, std::nullopt},
      {"truncated jpeg", truncated, std::nullopt},
      {"segment past the end", overlong, std::nullopt},
      {"text", foundation::Data{'h', 'e', 'l', 'l', 'o'}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto image = ui::Image::fromData(c.bytes, "photo");
    EXPECT_EQ(image.has_value(), c.size.has_value()) << c.name;
    // A mismatch is already recorded by the check above; leaving here keeps the lines below from
    // dereferencing an empty optional.
    if (!image || !c.size) continue;
    EXPECT_EQ(image->size, *c.size) << c.name;
    // The image keeps the encoded bytes exactly as given, not a re-encoded form.
    EXPECT_EQ(*image->data, c.bytes) << c.name;
  }
  // The JPEG form is encoded from the decoded pixels: headers without pixels, and assets (never
  // drawn headless), have none. Real photos go through the feedback screen's tests.
  EXPECT_FALSE(ui::jpegRepresentation(*ui::Image::fromData(jpeg(2, 2)), 0.7));
  EXPECT_FALSE(ui::jpegRepresentation(*ui::Image::fromData(png(2, 2)), 0.7));
  EXPECT_FALSE(ui::jpegRepresentation(*ui::Image::named("star-full"), 0.7));
}

// Gives each test a device with a mail account, without which canSendMail() is false, and lets it
// look at both outcomes of a send: what the delegate was told and what landed in the outbox.
class MailComposerTest : public ::testing::Test {
 protected:
  MailComposerTest() { device.settings().mailAccount = "owner@device.test"; }

  struct Finished : ui::MailComposeViewControllerDelegate {
    void mailComposeControllerDidFinish(ui::MailComposeViewController&, ui::MailComposeResult r,
                                        const foundation::OptionalError& e) override {
      result = r;
      error = e;
    }
    // Stays empty until the delegate is called, so comparing it with a result also proves that the
    // call came.
    std::optional<ui::MailComposeResult> result;
    foundation::OptionalError error;
  };

  // Lists the messages written so far. With the error_code form a directory that does not exist
  // yields an empty range instead of an exception, so an outbox that was not created counts as
  // empty.
  std::vector<std::string> outbox() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(device.device().mailOutbox(), ec))
      files.push_back(entry.path().string());
    return files;
  }

  vtest::TestDevice device;
};

// Python's email package reads the file back, so header encoding, quoting and attachment encoding
// are judged by an independent parser and not by the code that wrote them. The non-ASCII letters
// and the quotes in the subject and file name are there to need such encoding.
TEST_F(MailComposerTest, ASentMessageReadsBackWithItsTextAndAttachment) {
  auto composer = std::make_shared<ui::MailComposeViewController>();
  auto delegate = std::make_shared<Finished>();
  composer->mailComposeDelegate = delegate;
  composer->setToRecipients({"a@example.test", "b@example.test"});
  composer->setSubject("Grüße \"quoted\"");
  composer->setMessageBody("line one\nline two", false);
  // The zero byte and 255 show that binary content survives; the script prints these four bytes as
  // 000102ff.
  composer->addAttachmentData({0, 1, 2, 255}, "application/octet-stream", "data \"x\".bin");
  ASSERT_TRUE(composer->finish(ui::MailComposeResult::sent));
  EXPECT_EQ(delegate->result, ui::MailComposeResult::sent);
  EXPECT_FALSE(delegate->error);
  // The first finish() settles the composer. A second one returns false and writes no second
  // message, which the count of one file below confirms.
  EXPECT_FALSE(composer->finish(ui::MailComposeResult::sent)) << "one answer only";
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(vtest::runPython(R"PY(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(m['From'], '|', m['To'], '|', m['Subject'])
print(m.get_body(preferencelist=('plain',)).get_content().replace('\n', '/'))
for part in m.iter_attachments():
    print(part.get_filename(), part.get_content_type(), part.get_content().hex())
)PY",
                             {files[0]}),
            "owner@device.test | a@example.test, b@example.test | Grüße \"quoted\"\n"
            "line one/line two\n"
            "data \"x\".bin application/octet-stream 000102ff\n");
}

// A line break inside a header value would start a new header, here an extra Bcc. One case puts it
// in the subject with "\r\n", the other in a recipient with a bare "\n", and both must end as
// failed with an error for the delegate.
TEST_F(MailComposerTest, AHeaderThatWouldBreakTheMessageFailsTheSendAndWritesNothing) {
  for (const auto& [subject, to] :
       {std::pair<std::string, std::string>{"Hi\r\nBcc: x@example.test", "a@example.test"},
        {"Hi", "a@example.test\nBcc: x@example.test"}}) {
    auto composer = std::make_shared<ui::MailComposeViewController>();
    auto delegate = std::make_shared<Finished>();
    composer->mailComposeDelegate = delegate;
    composer->setSubject(subject);
    composer->setToRecipients({to});
    composer->finish(ui::MailComposeResult::sent);
    EXPECT_EQ(delegate->result, ui::MailComposeResult::failed);
    ASSERT_TRUE(delegate->error);
  }
  // Checked after both cases, so neither may leave even a partial file behind.
  EXPECT_TRUE(outbox().empty());
  EXPECT_TRUE(ui::MailComposeViewController::canSendMail());
  // The ability to send hangs on the account alone here: emptying it turns the answer from true to
  // false.
  device.settings().mailAccount.clear();
  EXPECT_FALSE(ui::MailComposeViewController::canSendMail());
}

}  // namespace
