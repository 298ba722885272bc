/*
 * Checks bytes for well-formed UTF-8 in one pass, with a quick path for blocks of ASCII and a full
 * decoding of every other character.
 */
#include "Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace velquor {

bool isUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Configurations are nearly all ASCII: skip it 32 bytes at a time.
    if (n - i >= 32) {
      // The copy avoids an unaligned read. One high bit anywhere in the 32 bytes sends the loop to
      // the single-character path, after which the block test is tried again.
      std::uint64_t words[4];
      std::memcpy(words, bytes.data() + i, sizeof words);
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) == 0) {
        i += 32;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    char32_t code;
    // C0 and C1 could only begin overlong forms, F5 and above only values past the limit, and 80
    // to BF never begin a character.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Needs the whole code: E0 80 80 decodes to 0, an overlong form, and ED A0 80 to the surrogate
    // U+D800.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

}  // namespace velquor
