// Arbitrary bytes through the property-list decoder: anything that decodes must encode and
// decode back to the same value, and the straight readings of an array must agree with the tree.
#include <cstdio>
#include <cstdlib>

#include "fuzz/PlistRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const foundation::Data bytes(data, data + size);
  auto fault = vfuzz::roundTripFault(bytes);
  if (!fault) fault = vfuzz::straightReadingFault(bytes);
  if (fault) {
    std::fprintf(stderr, "decoder contract broken: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
