// Arbitrary bytes through the JSON decoder: it ends, and what it returns keeps its promises.
#include <cstdio>
#include <cstdlib>

#include "fuzz/JSONDecodeCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto fault =
          vfuzz::decodeFault(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::fprintf(stderr, "JSON decoder broke its contract: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
