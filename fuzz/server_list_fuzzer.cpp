// Arbitrary bytes as the server list's reply: it ends, and what it keeps holds its promises.
#include <cstdio>
#include <cstdlib>

#include "fuzz/ServerListCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto fault =
          vfuzz::serverListFault(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::fprintf(stderr, "server list reading broke its contract: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
