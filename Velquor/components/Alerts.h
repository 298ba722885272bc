#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/ViewController.h"

namespace velquor {

// Shows the app's styled alert on `presenter`: the title (or "Something Went Wrong"), the message,
// "OK", and "SETTINGS" (opens the app's settings page) when asked.
void showAlert(ui::ViewController& presenter, const std::optional<std::string>& title,
               const std::string& message, bool settingsButton = false);

// The "No Network Connection" alert with its "OK". The DNS start shows it as the styled alert
// above; the selection restore at launch presents a plain one of its own making.
enum class AlertLook { styled, plain };
void showNoNetworkAlert(ui::ViewController& presenter, AlertLook look);

// Presents `controller` above whatever `root` shows, going down through navigation and tab-bar
// containers (not through modally presented screens).
void presentOnTop(const std::shared_ptr<ui::ViewController>& controller,
                  const std::shared_ptr<ui::ViewController>& root, bool animated,
                  std::function<void()> completion = {});

// The one alert that does not know which screen is in front.
class alertError {
 public:
  static alertError& shared();
  void showNoServersAlert();
};

}  // namespace velquor
