#include "ServerConfigDecryption.h"

#include <string>
#include <unordered_set>

#include "AESCryptor.h"
#include "ServerListState.h"
#include "Utf8Text.h"
#include "crypto/Base64.h"
#include "foundation/Console.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {
// The plain configuration, or absent; the error lines of the cryptor are printed on the way.
std::optional<std::string> decrypt(const ServerListModel& record) {
  auto cryptor = AESCryptor::makeKeyAndIV(build::kServerConfigKey, build::kServerConfigIv);
  if (!cryptor || !record.config) return std::nullopt;
  auto plain = cryptor->crypt(crypto::base64Decode(record.config->reveal()), crypto::kCCDecrypt);
  if (!plain) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(plain->data()), plain->size());
  if (!isUtf8(text)) return std::nullopt;
  return std::string(text);
}
}  // namespace

void decryptServerConfigs() {
  auto& list = serverList();
  std::unordered_set<std::shared_ptr<ServerListModel>> unreadable;
  for (const auto& record : list) {
    if (auto text = decrypt(*record)) {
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
