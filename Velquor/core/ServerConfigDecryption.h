#pragma once

namespace velquor {

// Replaces the downloaded configuration of every record in `serverList` by its plain text. A
// record whose configuration does not decode, decrypt or read as UTF-8 is left out of
// `serverList` and `quickServers` (one line names it); the others are still decrypted.
void decryptServerConfigs();

}  // namespace velquor
