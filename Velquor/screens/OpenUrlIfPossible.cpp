/*
 * Guards the opening of outside addresses; an empty one returns before the system is asked.
 */
#include "OpenUrlIfPossible.h"

#include "uikit/Application.h"

namespace velquor {

void openUrlIfPossible(const std::string& address) {
  auto& application = ui::Application::shared();
  if (address.empty() || !application.canOpenURL(address)) return;
  application.openURL(address, {}, {});
}

}  // namespace velquor
