/*
 * Gives server list tests their inputs and their observers. Plain configurations are encrypted,
 * either by the project's cryptor or by the openssl command line, and wrapped in an HTTP reply. A
 * view model that sends no echoes handles that reply, while a delegate records what the shared
 * server list held at the moment of the announcement. Tests then move the chain on by recording
 * pings themselves.
 */
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AESCryptor.h"
#include "core/ServerListState.h"
#include "core/VPNServerListViewModel.h"
#include "crypto/Base64.h"
#include "velquor/BuildSettings.h"

namespace serverlist {

inline std::string hex(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a byte from 0x80 up held as a signed char would give a negative
  // table index. Byte 0xff becomes "ff".
  for (unsigned char c : text) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// What a command prints on stdout, or nullopt when it fails.
inline std::optional<std::string> run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Output counts only when the command exits with status 0, so partial output of a failed command
  // is dropped.
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// The text encrypted as the service does, by the openssl command line.
inline std::string opensslEncrypt(const std::string& plain, const std::string& directory,
                                  const std::string& key = velquor::build::kServerConfigKey,
                                  const std::string& iv = velquor::build::kServerConfigIv) {
  const std::string file = directory + "/plain.txt";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // openssl opens the file.
  std::ofstream(file, std::ios::binary) << plain;
  const std::string cipher = key.size() == 16 ? "-aes-128-cbc" : "-aes-256-cbc";
  auto out = run("openssl enc " + cipher + " -K " + hex(key) + " -iv " + hex(iv) +
                 " -base64 -A -in " + file);
  return out.value_or("");
}

// The text encrypted with the build's key by our own cryptor, as Base64.
inline std::string encrypt(const std::string& plain,
                           const std::string& key = velquor::build::kServerConfigKey) {
  // Only the key can be swapped, which gives tests a text the build's key does not open; the
  // vector stays the build's.
  auto cryptor = velquor::AESCryptor::makeKeyAndIV(key, velquor::build::kServerConfigIv);
  auto cipher = cryptor->crypt(foundation::Data(plain.begin(), plain.end()), crypto::kCCEncrypt);
  return crypto::base64Encode(*cipher);
}

// The view model without echoes: the chain stops where a ping would start, so tests drive it with
// `recordPing`.
class QuietViewModel : public velquor::VPNServerListViewModel {
 public:
  void pingNextServer() override {
    // An index past the last server goes to the base class, which ends the chain. With two
    // servers, indexes 0 and 1 are counted and 2 is passed on.
    if (static_cast<std::size_t>(selectedIndex) < velquor::serverList().size())
      ++pingsStarted;
    else
      VPNServerListViewModel::pingNextServer();
  }
  int pingsStarted = 0;
};

class CountingDelegate : public velquor::VPNServerListViewModelDelegate {
 public:
  void serverListDidLoad() override {
    ++calls;
    for (const auto& record : velquor::serverList())
      configsAtCall.push_back(record->config ? record->config->reveal() : "");
  }
  int calls = 0;
  std::vector<std::string> configsAtCall;
};

inline net::HttpResponse reply(const std::string& body, long status = 200) {
  net::HttpResponse response;
  response.statusCode = status;
  response.body.assign(body.begin(), body.end());
  return response;
}

inline std::vector<std::string> names(
    const std::vector<std::shared_ptr<velquor::ServerListModel>>& list) {
  std::vector<std::string> out;
  for (const auto& record : list) out.push_back(record->_serverCountryName.value_or("<none>"));
  return out;
}

}  // namespace serverlist
