/*
 * Builds and parses the one-line text messages exchanged about a tunnel extension: its start
 * request, its status and the reason it ended. It also derives the path of the control socket from
 * an identifier. Start requests travel as a property list in hex, so no byte of the payload can
 * break the line. The parsers return nothing for a line they do not accept, and each must stay in
 * step with the function that builds its line.
 */
#include "network_extension/ExtensionChannel.h"

#include <filesystem>

#include "foundation/PropertyListSerialization.h"
#include "network_extension/VPNError.h"

namespace ne::extensionchannel {

using foundation::PlistValue;

namespace {

// The trailing blank belongs to each prefix. As sizeof also counts the terminating null, the
// length of "START " is sizeof minus one, which is 6.
constexpr char kStart[] = "START ";
constexpr char kStatus[] = "STATUS ";
constexpr char kEnded[] = "ENDED ";
constexpr char kHex[] = "0123456789abcdef";

std::optional<std::string> text(const PlistValue::Dictionary& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end()) return std::nullopt;
  if (auto* value = it->second.get<std::string>()) return *value;
  return std::nullopt;
}

const PlistValue::Dictionary* dictionary(const PlistValue::Dictionary& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : it->second.get<PlistValue::Dictionary>();
}

// Only lowercase letters are accepted, matching the digits startLine writes; -1 marks anything
// else.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string startLine(const StartMessage& message) {
  const auto& protocol = message.request.protocolConfiguration;
  // Only these protocol members travel. The sleep flag and proxy settings are not sent, so a
  // parsed message has their defaults.
  PlistValue::Dictionary root = {
      {"identifier", message.request.configurationIdentifier},
      {"dataDirectory", message.dataDirectory},
      {"providerConfiguration", protocol.providerConfiguration},
      {"options", message.request.options},
  };
  if (protocol.providerBundleIdentifier) root["bundle"] = *protocol.providerBundleIdentifier;
  if (protocol.serverAddress) root["serverAddress"] = *protocol.serverAddress;
  auto data = foundation::PropertyListSerialization::dataFromPropertyList(root);
  std::string line = kStart;
  for (auto byte : data.value_or(foundation::Data{})) {
    // The high half goes first: byte 0x3c becomes "3c".
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
  }
  return line;
}

std::optional<StartMessage> parseStartLine(const std::string& line) {
  if (line.rfind(kStart, 0) != 0) return std::nullopt;
  const std::string_view hex = std::string_view(line).substr(sizeof(kStart) - 1);
  // The loop reads digits in pairs, so an odd count would run past the end.
  if (hex.size() % 2) return std::nullopt;
  foundation::Data data;
  data.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]), low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    data.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  auto value = foundation::PropertyListSerialization::propertyListFromData(data);
  // This points into the parsed value, which has to outlive each use of it below.
  const auto* root = value ? value->get<PlistValue::Dictionary>() : nullptr;
  if (!root) return std::nullopt;
  auto identifier = text(*root, "identifier");
  auto dataDirectory = text(*root, "dataDirectory");
  const auto* settings = dictionary(*root, "providerConfiguration");
  // These three members are required, while bundle, server address and options may be absent.
  if (!identifier || !isSafeIdentifier(*identifier) || !dataDirectory || !settings) {
    return std::nullopt;
  }
  StartMessage message;
  message.dataDirectory = *dataDirectory;
  message.request.configurationIdentifier = *identifier;
  message.request.protocolConfiguration.providerBundleIdentifier = text(*root, "bundle");
  message.request.protocolConfiguration.serverAddress = text(*root, "serverAddress");
  message.request.protocolConfiguration.providerConfiguration = *settings;
  if (const auto* options = dictionary(*root, "options")) message.request.options = *options;
  return message;
}

std::string statusLine(VPNStatus status) {
  return kStatus + std::to_string(static_cast<int>(status));
}

std::optional<VPNStatus> parseStatusLine(const std::string& line) {
  // The terminating null counted by sizeof stands in for the single digit: "STATUS 3" has 8
  // characters, and sizeof is 8.
  if (line.size() != sizeof(kStatus) || line.rfind(kStatus, 0) != 0) return std::nullopt;
  const char digit = line.back();
  if (digit < '0' || digit > '5') return std::nullopt;
  return static_cast<VPNStatus>(digit - '0');
}

std::string endedLine(const foundation::Error& reason) {
  std::string line = kEnded + std::to_string(reason.code) + " ";
  for (char c : reason.localizedDescription) {
    // The cap covers the prefix and code as well as the text, so a long description is cut short.
    if (line.size() >= kMaxControlLineBytes) break;
    line += c >= ' ' && c < 127 ? c : '?';
  }
  return line;
}

std::optional<foundation::Error> parseEndedLine(const std::string& line) {
  if (line.rfind(kEnded, 0) != 0) return std::nullopt;
  const std::size_t start = sizeof(kEnded) - 1;
  const std::size_t blank = line.find(' ', start);
  // The code is exactly one character: in "ENDED 3 text" the digit is at 6 and the blank at 7. A
  // two-digit code or a missing blank is refused.
  if (blank != start + 1) return std::nullopt;
  const int code = line[start] - '0';
  if (code < static_cast<int>(VPNConnectionErrorCode::stoppedByRequest) ||
      code > static_cast<int>(VPNConnectionErrorCode::networkUnavailable)) {
    return std::nullopt;
  }
  return makeVPNConnectionError(static_cast<VPNConnectionErrorCode>(code), line.substr(blank + 1));
}

// Dots and slashes are refused, so an accepted identifier stays a single path component when it
// becomes a socket's file name.
bool isSafeIdentifier(const std::string& identifier) {
  if (identifier.empty() || identifier.size() > 64) return false;
  for (char c : identifier) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

std::string controlDirectory(const std::string& systemArea) {
  return (std::filesystem::path(systemArea) / "vpn" / "extensions").string();
}

// The identifier is not checked here, so it should have passed isSafeIdentifier. For "/data" and
// "a1" the result is "/data/vpn/extensions/a1.sock".
std::string controlSocketPath(const std::string& systemArea, const std::string& identifier) {
  return (std::filesystem::path(controlDirectory(systemArea)) / (identifier + ".sock")).string();
}

}  // namespace ne::extensionchannel
