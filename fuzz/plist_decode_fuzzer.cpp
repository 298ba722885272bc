// Arbitrary bytes through the property-list decoder: anything that decodes must encode and
// decode back to the same value.
#include <cstdio>
#include <cstdlib>

#include "fuzz/PlistRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto fault = vfuzz::roundTripFault(foundation::Data(data, data + size))) {
    std::fprintf(stderr, "round trip broken: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
