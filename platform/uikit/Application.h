#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "uikit/Responder.h"

namespace ui {

class Window;

enum class ApplicationState { active, inactive, background };

// The app as the system sees it: its windows, the key window, links it opens and asks about,
// and its moves between foreground and background.
class Application : public Responder {
 public:
  static constexpr const char* openSettingsURLString = "app-settings:";
  static constexpr const char* willEnterForegroundNotification =
      "UIApplicationWillEnterForegroundNotification";
  static constexpr const char* didEnterBackgroundNotification =
      "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* didBecomeActiveNotification =
      "UIApplicationDidBecomeActiveNotification";
  static constexpr const char* willResignActiveNotification =
      "UIApplicationWillResignActiveNotification";

  // One per app process; dropped when the process ends.
  static Application& shared();

  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<Window>& window);
  // Windows that have been made key and are still alive, oldest first.
  std::vector<std::shared_ptr<Window>> windows() const;

  // Web links, the settings page and the schemes of installed apps open; the device records
  // every link opened. The completion runs on the next turn of the main run loop.
  void openURL(const std::string& url, const foundation::PlistValue::Dictionary& options = {},
               std::function<void(bool success)> completion = {});
  bool canOpenURL(const std::string& url) const;
  // The in-app store review prompt; the device counts the requests.
  void requestReview();

  ApplicationState applicationState() const { return state_; }
  // Foreground and background moves, posting the application notifications.
  void enterBackground();
  void enterForeground();

 private:
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> windows_;
  ApplicationState state_ = ApplicationState::active;
};

}  // namespace ui
