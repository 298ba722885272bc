// Arbitrary bytes as Base64 text, and as bytes to encode: both end, and each way back holds.
#include <cstdio>
#include <cstdlib>

#include "fuzz/Base64Check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto fault =
          vfuzz::base64Fault(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::fprintf(stderr, "Base64 broke its contract: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
