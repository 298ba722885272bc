#pragma once

#include <optional>
#include <string>

#include "foundation/PlistValue.h"

namespace velquor {

// Sends one usage event to both analytics services and echoes it to the console.
class AnalyticsManager {
 public:
  static AnalyticsManager& shared();
  void logEvent(const std::string& name,
                const std::optional<foundation::PlistValue::Dictionary>& parameters = std::nullopt);
};

}  // namespace velquor
