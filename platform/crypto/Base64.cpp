#include "crypto/Base64.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
      tables[position][c] =
          kTable[c] < 64 ? std::uint32_t{kTable[c]} << (18 - 6 * position) : kNotSymbol;
  return tables;
}
constexpr auto kGroup = makeGroupTables();

std::uint32_t wholeGroup(const unsigned char* in) {
  return kGroup[0][in[0]] | kGroup[1][in[1]] | kGroup[2][in[2]] | kGroup[3][in[3]];
}

#if defined(__x86_64__)
// 32 alphabet symbols at a time into 24 bytes, in vector registers (Muła and Lemire's method),
// while a whole block holds nothing else and 32 bytes of room remain (the store writes 8 bytes
// past the 24). Returns the symbols taken, a multiple of 32.
__attribute__((target("avx2"))) std::size_t decodeWide(const unsigned char* in, std::size_t n,
                                                       std::uint8_t* to, std::size_t room) {
  // Per low and high nibble, classes of characters: a symbol has no class bit in both.
  const __m256i lowClasses =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                       0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highClasses =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  // What to add to a symbol, by its high nibble ('/' apart), for its six bits.
  const __m256i shifts = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2F);
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                         1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);
  std::size_t i = 0, written = 0;
  for (; n - i >= 32 && room - written >= 32; i += 32, written += 24) {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(block, 4), slash);
    const __m256i low = _mm256_and_si256(block, slash);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClasses, low),
                            _mm256_shuffle_epi8(highClasses, high)))
      break;
    const __m256i isSlash = _mm256_cmpeq_epi8(block, slash);
    block = _mm256_add_epi8(block, _mm256_shuffle_epi8(shifts, _mm256_add_epi8(isSlash, high)));
    // Four 6-bit values to one 24-bit group in each 32 bits, then the groups' bytes packed.
    block = _mm256_maddubs_epi16(block, _mm256_set1_epi32(0x01400140));
    block = _mm256_madd_epi16(block, _mm256_set1_epi32(0x00011000));
    block = _mm256_shuffle_epi8(block, order);
    block = _mm256_permutevar8x32_epi32(block, lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + written), block);
  }
  return i;
}

std::size_t decodeWhole(const unsigned char* in, std::size_t n, std::uint8_t* to,
                        std::size_t room) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? decodeWide(in, n, to, room) : 0;
}
#else
std::size_t decodeWhole(const unsigned char*, std::size_t, std::uint8_t*, std::size_t) {
  return 0;
}
#endif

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
  if (!base64Decode(text, out)) return std::nullopt;
  return out;
}

bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
  // Every four symbols give at most three bytes: room enough without growing.
  out.resize(text.size() / 4 * 3);
  std::uint8_t* to = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t group = 0;
  int inGroup = 0;  // symbols of the current group of four, padding included
  int pads = 0;
  for (std::size_t i = 0; i < n;) {
    // Whole groups of alphabet symbols, many at a time, nearly all of the text; padding,
    // characters outside the alphabet and the last few symbols take the symbol-wise path.
    if (inGroup == 0 && pads == 0) {
      const std::size_t taken =
          decodeWhole(in + i, n - i, to, out.size() - static_cast<std::size_t>(to - out.data()));
      i += taken;
      to += taken / 4 * 3;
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
      if (inGroup < 2) return false;
      ++pads;
    } else {
      if (pads > 0) return false;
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
  if (inGroup != 0) return false;
  out.resize(static_cast<std::size_t>(to - out.data()));
  return true;
}

}  // namespace crypto
