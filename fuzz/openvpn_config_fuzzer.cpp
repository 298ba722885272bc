// Arbitrary bytes as a downloaded client configuration and as management output: both readers
// end, and keep their promises.
#include <cstdio>
#include <cstdlib>

#include "fuzz/OpenVPNConfigCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto fault =
          vfuzz::configurationFault(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::fprintf(stderr, "OpenVPN reader broke its contract: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
