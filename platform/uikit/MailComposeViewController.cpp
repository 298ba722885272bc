/*
 * Shows a mail draft and carries the user's answer through to a result. The setters fill the
 * draft, loadView lays it out, and viewDidAppear may queue a preset answer from the device
 * settings. Answers end in finish, which for a send has rfc5322Message build the text and writes
 * it to the outbox as a file. It then records the result and tells the delegate, and later calls
 * are refused.
 */
#include "uikit/MailComposeViewController.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "crypto/Base64.h"
#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/Date.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"
#include "uikit/Label.h"
#include "uikit/TextView.h"
#include "uikit/Window.h"

namespace ui {

namespace {

// Every part's content is base64, whose alphabet has no hyphen, so this fixed marker cannot turn
// up inside an encoded part.
constexpr const char* kBoundary = "velquor-mail-part-boundary";

// A CR or LF inside a value would end its header line and start a new one. The bytes are taken as
// unsigned: as signed chars, UTF-8 bytes would be negative, fall below 0x20 and be refused too.
bool headerSafe(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// A header value as RFC 2047 wants non-ASCII text: base64 encoded words.
std::string headerText(const std::string& text) {
  if (isAscii(text)) return text;
  // For "é", the bytes C3 A9 encode to w6k=, giving =?utf-8?b?w6k=?=.
  return "=?utf-8?b?" +
         crypto::base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) +
         "?=";
}

// Base64 in lines of 76, as MIME bodies are written.
std::string base64Lines(const std::uint8_t* data, std::size_t size) {
  const std::string flat = crypto::base64Encode(data, size);
  std::string out;
  // 100 bytes encode to 136 characters, written as one line of 76 and one of 60. Empty data gives
  // no line at all.
  for (std::size_t at = 0; at < flat.size(); at += 76) out += flat.substr(at, 76) + "\r\n";
  return out;
}

// A quoted MIME parameter: quotes and backslashes escaped; refused when not plain text.
std::optional<std::string> quotedParameter(const std::string& value) {
  if (!headerSafe(value) || !isAscii(value)) return std::nullopt;
  std::string out = "\"";
  for (char c : value) {
    // A file named a"b comes out as "a\"b"; left bare, the inner quote would end the parameter
    // early.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string rfc5322Date(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // The fixed +0000 in the format holds only because gmtime_r breaks the time down in UTC. Zero
  // seconds gives Thu, 01 Jan 1970 00:00:00 +0000.
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return text;
}

MailComposeResult fromSetting(device::MailAnswer answer) {
  switch (answer) {
    case device::MailAnswer::send:
      return MailComposeResult::sent;
    case device::MailAnswer::save:
      return MailComposeResult::saved;
    case device::MailAnswer::fail:
      return MailComposeResult::failed;
    // Whatever is not send, save or fail counts as cancelled; viewDidAppear returns on ask before
    // it gets here.
    default:
      return MailComposeResult::cancelled;
  }
}

}  // namespace

bool MailComposeViewController::canSendMail() {
  return !device::Device::current().settings().mailAccount.empty();
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::shown() {
  auto window = Driver::window();
  return window ? std::dynamic_pointer_cast<MailComposeViewController>(window->topViewController())
                : nullptr;
}

// The views are filled from the draft as it stands now; a setter called after this changes the
// message but not the screen.
void MailComposeViewController::loadView() {
  ViewController::loadView();
  auto line = [&](const std::string& name, const std::string& text, double y) {
    auto label = std::make_shared<Label>();
    label->setIdentifier(name);
    label->setText(text);
    label->setFrame({16, y, 343, 24});
    view()->addSubview(label);
  };
  std::string to;
  for (const auto& r : recipients_) to += (to.empty() ? "" : ", ") + r;
  line("mailTo", "To: " + to, 60);
  line("mailSubject", "Subject: " + subject_, 90);
  auto body = std::make_shared<TextView>(Rect{16, 120, 343, 300});
  body->setIdentifier("mailBody");
  body->setText(body_);
  view()->addSubview(body);
  for (std::size_t i = 0; i < attachments_.size(); ++i)
    line("mailAttachment" + std::to_string(i),
         "Attachment: " + attachments_[i].fileName + " (" + attachments_[i].mimeType + ", " +
             std::to_string(attachments_[i].data.size()) + " bytes)",
         430 + 30.0 * i);
}

void MailComposeViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  const auto answer = device::Device::current().settings().mailAnswer;
  if (answer == device::MailAnswer::ask) return;
  // Queued rather than called here, so the delegate is not told, and cannot dismiss the composer,
  // while it is still in its appearance call.
  foundation::RunLoop::main().async(
      weak_.bind([answer](MailComposeViewController& self) { self.finish(fromSetting(answer)); }));
}

foundation::Expected<std::string> MailComposeViewController::rfc5322Message() const {
  auto refuse = [](const std::string& why) {
    return foundation::Error{errorDomain, sendFailed,
                             "The message could not be sent: " + why + "."};
  };
  const auto& account = device::Device::current().settings().mailAccount;
  if (!headerSafe(account) || !isAscii(account))
    return refuse("the device's mail account is not an address");
  std::string to;
  for (const auto& r : recipients_) {
    if (r.empty() || !headerSafe(r) || !isAscii(r)) return refuse("a recipient is not an address");
    to += (to.empty() ? "" : ", ") + r;
  }
  if (!headerSafe(subject_)) return refuse("the subject holds a line break or control character");

  const double now = foundation::Date::now().timeIntervalSince1970;
  std::string m;
  m += "From: " + account + "\r\n";
  if (!to.empty()) m += "To: " + to + "\r\n";
  m += "Subject: " + headerText(subject_) + "\r\n";
  m += "Date: " + rfc5322Date(now) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  // The text part brings its own headers and the blank line after them. So it can either complete
  // the main headers of a message without attachments or stand as the first part of a multipart
  // one.
  const std::string textPart =
      std::string("Content-Type: text/") + (isHTML_ ? "html" : "plain") +
      "; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      base64Lines(reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size());
  if (attachments_.empty()) return m + textPart;

  m += std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n\r\n";
  m += std::string("--") + kBoundary + "\r\n" + textPart;
  for (const auto& a : attachments_) {
    auto name = quotedParameter(a.fileName);
    // The type is written without quotes, so a space, semicolon or quote in it would break the
    // header: image/png passes, while text/plain; charset=utf-8 is refused.
    if (!name || a.mimeType.find('/') == std::string::npos || !headerSafe(a.mimeType) ||
        a.mimeType.find_first_of(" ;\"") != std::string::npos)
      return refuse("an attachment's name or type is not plain text");
    m += std::string("--") + kBoundary + "\r\n";
    m += "Content-Type: " + a.mimeType + "; name=" + *name + "\r\n";
    m += "Content-Disposition: attachment; filename=" + *name + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(a.data.data(), a.data.size());
  }
  return m + "--" + kBoundary + "--\r\n";
}

DriverResult MailComposeViewController::finish(MailComposeResult answer) {
  if (finished_) return DriverResult::refused("the mail composer has already closed");
  foundation::OptionalError error;
  if (answer == MailComposeResult::sent) {
    auto message = rfc5322Message();
    if (message) {
      auto& device = device::Device::current();
      const std::string outbox = device.mailOutbox();
      auto written = foundation::fs::createDirectories(outbox, 0700);
      if (written) {
        // Sending is rare: the outbox is swept of killed writes each time it is opened.
        foundation::fs::removeOrphanedTemporaries(outbox);
        // Named by the moment and a counter, so messages sort in the order sent.
        static unsigned counter = 0;
        char name[64];
        // At 1700000000.5 seconds the first message is named 1700000000500-0001.eml; the zero
        // padding keeps the digits in line for sorting by name.
        std::snprintf(name, sizeof name, "%013.0f-%04u.eml",
                      foundation::Date::now().timeIntervalSince1970 * 1000, ++counter % 10000);
        written = foundation::fs::writeAtomically(
            (std::filesystem::path(outbox) / name).string(),
            foundation::Data(message->begin(), message->end()), 0600);
      }
      // As the phone's mail says when it cannot queue a message (a full disk): send failed.
      if (!written) {
        error = foundation::Error{
            errorDomain, sendFailed,
            "The message could not be queued: " + written.error().localizedDescription};
        foundation::NSLog("Mail: " + error->localizedDescription);
      }
    } else {
      error = message.error();
    }
    if (error) answer = MailComposeResult::failed;
  } else if (answer == MailComposeResult::failed) {
    error = foundation::Error{errorDomain, sendFailed, "The message could not be sent."};
  }
  // Set before the delegate is called, so a delegate that calls finish again is refused and one
  // that asks for result gets the final answer.
  finished_ = true;
  result_ = answer;
  finishError_ = error;
  // The delegate may drop the last reference to the composer while dismissing it; this one keeps
  // it alive until the call returns.
  auto keep = shared_from_this();
  if (auto d = mailComposeDelegate.lock()) d->mailComposeControllerDidFinish(*this, answer, error);
  return DriverResult::done();
}

}  // namespace ui
