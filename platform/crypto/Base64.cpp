#include "crypto/Base64.h"

#include <array>

namespace crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kUnknown = 0xff;
constexpr std::uint8_t kPad = 0xfe;

constexpr std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kUnknown;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  table['='] = kPad;
  return table;
}
constexpr auto kTable = makeTable();

// A symbol's bits already in their place of a group of four (first symbol highest); anything
// that is not a symbol sets a bit above the group's 24, so one test finds it in a whole group.
constexpr std::uint32_t kNotSymbol = 1u << 24;
constexpr std::array<std::array<std::uint32_t, 256>, 4> makeGroupTables() {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (int position = 0; position < 4; ++position)
    for (int c = 0; c < 256; ++c)
      tables[position][c] = kTable[c] < 64 ? std::uint32_t{kTable[c]} << (18 - 6 * position)
                                           : kNotSymbol;
  return tables;
}
constexpr auto kGroup = makeGroupTables();

std::uint32_t wholeGroup(const unsigned char* in) {
  return kGroup[0][in[0]] | kGroup[1][in[1]] | kGroup[2][in[2]] | kGroup[3][in[3]];
}

}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t length) {
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (length - i == 1) {
    const std::uint32_t v = data[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (length - i == 2) {
    const std::uint32_t v = data[i] << 16 | data[i + 1] << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  // Every four symbols give at most three bytes: room enough without growing.
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  std::uint8_t* to = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t group = 0;
  int inGroup = 0;  // symbols of the current group of four, padding included
  int pads = 0;
  for (std::size_t i = 0; i < n;) {
    // Two whole groups of alphabet symbols at a time, nearly all of the text; padding, characters
    // outside the alphabet and the last few symbols take the symbol-wise path.
    if (inGroup == 0 && pads == 0) {
      while (n - i >= 8) {
        const std::uint32_t v = wholeGroup(in + i), w = wholeGroup(in + i + 4);
        if ((v | w) & kNotSymbol) break;
        to[0] = static_cast<std::uint8_t>(v >> 16);
        to[1] = static_cast<std::uint8_t>(v >> 8);
        to[2] = static_cast<std::uint8_t>(v);
        to[3] = static_cast<std::uint8_t>(w >> 16);
        to[4] = static_cast<std::uint8_t>(w >> 8);
        to[5] = static_cast<std::uint8_t>(w);
        to += 6;
        i += 8;
      }
      if (i == n) break;
    }
    const std::uint8_t v = kTable[in[i++]];
    if (v == kUnknown) continue;
    if (v == kPad) {
      // "xx==" or "xxx=": padding only completes the last group.
      if (inGroup < 2) return std::nullopt;
      ++pads;
    } else {
      if (pads > 0) return std::nullopt;
      group = group << 6 | v;
    }
    if (++inGroup < 4) continue;
    if (pads == 0) {
      *to++ = static_cast<std::uint8_t>(group >> 16);
      *to++ = static_cast<std::uint8_t>(group >> 8);
      *to++ = static_cast<std::uint8_t>(group);
    } else if (pads == 1) {
      group >>= 2;  // 18 bits: two bytes and two zero bits
      *to++ = static_cast<std::uint8_t>(group >> 8);
      *to++ = static_cast<std::uint8_t>(group);
    } else {
      group >>= 4;  // 12 bits: one byte and four zero bits
      *to++ = static_cast<std::uint8_t>(group);
    }
    inGroup = 0;
    group = 0;
    // After a padded group nothing but ignored characters may follow.
    if (pads > 0) pads = 3;
  }
  if (inGroup != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

}  // namespace crypto
