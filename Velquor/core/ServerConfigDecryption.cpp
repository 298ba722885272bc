#include "ServerConfigDecryption.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "AESCryptor.h"
#include "ServerListState.h"
#include "Utf8Text.h"
#include "crypto/Base64.h"
#include "foundation/Console.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {
// The plain text of a downloaded configuration, or absent; the error lines of the cryptor are
// printed on the way. `cipher` is scratch space shared by the records, so that decoding a long
// list allocates only for the texts it keeps.
std::optional<std::string> decrypt(std::string_view downloaded, const AESCryptor& cryptor,
                                   std::vector<std::uint8_t>& cipher) {
  std::string plain;
  if (!crypto::base64Decode(downloaded, cipher) ||
      !cryptor.crypt(cipher.data(), cipher.size(), crypto::kCCDecrypt, plain) || !isUtf8(plain))
    return std::nullopt;
  return plain;
}
}  // namespace

void decryptServerConfigs(std::span<const std::string_view> downloaded) {
  auto& list = serverList();
  const std::size_t held = list.size() - std::min(downloaded.size(), list.size());
  // Made once; a failure to make it is printed again for each record, which it fails.
  std::optional<AESCryptor> cryptor;
  std::unordered_set<std::shared_ptr<ServerListModel>> unreadable;
  std::vector<std::uint8_t> cipher;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& record = list[i];
    if (!cryptor)
      cryptor = AESCryptor::makeKeyAndIV(build::kServerConfigKey, build::kServerConfigIv);
    std::optional<std::string_view> source;
    if (i >= held)
      source = downloaded[i - held];
    else if (record->config)
      source = record->config->reveal();
    auto text = cryptor && source ? decrypt(*source, *cryptor, cipher) : std::nullopt;
    if (text) {
      record->config = foundation::Sensitive<std::string>(std::move(*text));
    } else {
      foundation::print("[Velquor]: Server " + record->_serverCountryName.value_or("") +
                        " left out: its configuration could not be read");
      unreadable.insert(record);
    }
  }
  if (unreadable.empty()) return;
  auto isUnreadable = [&](const std::shared_ptr<ServerListModel>& record) {
    return unreadable.count(record) != 0;
  };
  std::erase_if(list, isUnreadable);
  std::erase_if(quickServers(), isUnreadable);
}

}  // namespace velquor
