#pragma once

#include <string>

namespace velquor {

// Opens the address when the system says it can; otherwise (or when it is no URL) nothing
// happens and nothing is reported.
void openUrlIfPossible(const std::string& address);

}  // namespace velquor
