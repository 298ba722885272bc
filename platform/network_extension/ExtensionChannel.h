#pragma once

#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// How the system and a running extension talk. The system hands the start request over the
// launch socket (never the command line or the environment: the protocol holds credentials);
// after that both sides exchange lines. The extension keeps a control socket in the system
// area, so an app launched later finds it: every connection gets "STATUS <n>" at once and on
// each change, and may send "STOP". Before its last "STATUS 1" the extension says why the tunnel
// ended: "ENDED <code> <text>" (a VPN connection error). The socket file is the extension's
// record: one nobody answers on is stale.
namespace extensionchannel {

// The descriptor the launch socket has in the extension.
inline constexpr int kLaunchDescriptor = 3;
// The descriptor of the configuration's session record, locked: the extension holds it for its
// life, so no second extension of the configuration starts while it runs.
inline constexpr int kSessionDescriptor = 4;
// The start request's line can carry a large configuration; status and stop lines are short.
inline constexpr std::size_t kMaxStartLineBytes = 4u << 20;
inline constexpr std::size_t kMaxControlLineBytes = 256;

struct StartMessage {
  ProviderStartRequest request;
  std::string dataDirectory;  // the device's, so the extension finds the system area and groups
};

std::string startLine(const StartMessage& message);
std::optional<StartMessage> parseStartLine(const std::string& line);

std::string statusLine(VPNStatus status);
std::optional<VPNStatus> parseStatusLine(const std::string& line);
inline constexpr char kStopLine[] = "STOP";

// The text is cut to fit a control line and keeps only printable characters: it reaches the
// app's log.
std::string endedLine(const foundation::Error& reason);
std::optional<foundation::Error> parseEndedLine(const std::string& line);

// Configuration identifiers name files here, so only plain ones are accepted.
bool isSafeIdentifier(const std::string& identifier);
std::string controlDirectory(const std::string& systemArea);
std::string controlSocketPath(const std::string& systemArea, const std::string& identifier);

}  // namespace extensionchannel
}  // namespace ne
