#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "uikit/ImageDecoder.h"

namespace {

void putBigEndian(foundation::Data& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void chunk(foundation::Data& out, const char* type, const foundation::Data& body) {
  putBigEndian(out, std::uint32_t(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  putBigEndian(out, std::uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

// An RGB PNG of `side` x `side` pixels whose image data is `inflated` zero bytes, compressed at
// `level` (0: stored blocks, the largest form an encoder makes).
foundation::Data png(std::uint32_t side, bool interlaced, std::size_t inflated, int level = 9) {
  foundation::Data out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  foundation::Data header;
  putBigEndian(header, side);
  putBigEndian(header, side);
  header.insert(header.end(), {8, 2, 0, 0, std::uint8_t(interlaced ? 1 : 0)});
  chunk(out, "IHDR", header);
  const std::vector<std::uint8_t> zeros(inflated);
  uLongf size = compressBound(uLong(zeros.size()));
  foundation::Data data(size);
  EXPECT_EQ(compress2(data.data(), &size, zeros.data(), uLong(zeros.size()), level), Z_OK);
  data.resize(size);
  chunk(out, "IDAT", data);
  chunk(out, "IEND", {});
  return out;
}

// A decode's work is bounded by what the header's pixels need, not by what the file carries.
TEST(ImageDecoderTest, PngDataBeyondWhatItsPixelsNeedIsRefused) {
  const std::size_t rows64 = 64 * (1 + 64 * 3);
  // Adam7 passes of an 8x8 image: row counts and widths 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4.
  const std::size_t rows8Interlaced = 1 * 4 + 1 * 4 + 1 * 7 + 2 * 7 + 2 * 13 + 4 * 13 + 4 * 25;
  const struct {
    const char* what;
    foundation::Data bytes;
    bool decodes;
  } cases[] = {
      {"exactly its pixels", png(64, false, rows64), true},
      {"stored, not compressed", png(64, false, rows64, 0), true},
      {"interlaced, exactly its passes", png(8, true, rows8Interlaced), true},
      {"20 MB of zeros behind 64x64 pixels", png(64, false, 20u << 20), false},
      {"one byte more than its passes", png(8, true, rows8Interlaced + 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = ui::ImageDecoder{}.decode(c.bytes);
    EXPECT_EQ(bool(decoded), c.decodes) << decoded.failure;
    if (!c.decodes) {
      EXPECT_NE(decoded.failure.find("PNG image data"), std::string::npos);
    }
  }
}

}  // namespace
