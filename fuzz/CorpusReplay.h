#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vfuzz {

// The unit suite's replay of every seed corpus (valid inputs and past reproducers) under one
// fuzzer's property: `fault` answers nothing for an input that keeps it. Needs VELQUOR_SOURCE_DIR.
template <typename Fault>
void expectCorpusKeeps(Fault fault) {
  namespace stdfs = std::filesystem;
  std::size_t files = 0;
  for (const auto& entry :
       stdfs::recursive_directory_iterator(stdfs::path(VELQUOR_SOURCE_DIR) / "fuzz" / "corpus")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(fault(bytes.str()), std::nullopt) << entry.path();
  }
  EXPECT_GT(files, 0u);
}

}  // namespace vfuzz
