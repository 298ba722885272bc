#pragma once

#include <span>
#include <string_view>

namespace velquor {

// Replaces the configuration of every record in `serverList` by its plain text. The last records,
// as many as `downloaded` holds, take theirs from `downloaded` (the Base64 text as downloaded, in
// list order); the others from the configuration they hold. A record whose configuration does
// not decode, decrypt or read as UTF-8 is left out of `serverList` and `quickServers` (one line
// names it); the others are still decrypted.
void decryptServerConfigs(std::span<const std::string_view> downloaded = {});

}  // namespace velquor
