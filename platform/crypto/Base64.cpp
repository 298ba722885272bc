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
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int inGroup = 0;  // symbols of the current group of four, padding included
  int pads = 0;
  for (const char c : text) {
    const std::uint8_t v = kTable[static_cast<unsigned char>(c)];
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
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
    } else if (pads == 1) {
      group >>= 2;  // 18 bits: two bytes and two zero bits
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
    } else {
      group >>= 4;  // 12 bits: one byte and four zero bits
      out.push_back(static_cast<std::uint8_t>(group));
    }
    inGroup = 0;
    group = 0;
    // After a padded group nothing but ignored characters may follow.
    if (pads > 0) pads = 3;
  }
  if (inGroup != 0) return std::nullopt;
  return out;
}

}  // namespace crypto
