#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "uikit/Responder.h"

namespace ui {

class ViewController;
class Window;

enum class ApplicationState { active, inactive, background };

// What the app asked of the system through the application, for tests to read.
struct ApplicationRecord {
  // Links the app opened, in order (web pages, the settings page, other apps).
  std::vector<std::string> openedUrls;
  // In-app store review prompts requested.
  int reviewRequests = 0;
};

// Told, as it happens, what the phone visibly does for the app: a link opened in another app,
// a review prompt, a screen presented over the app (an alert, the share sheet). The toolkit
// shows nothing itself; whoever shows the phone to a person (the device shell) subscribes.
class ApplicationObserver {
 public:
  virtual ~ApplicationObserver() = default;
  virtual void didOpenURL(const std::string& url) {}
  virtual void didRequestReview() {}
  virtual void didPresent(const std::shared_ptr<ViewController>& controller) {}
};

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

  // Web links, the settings page and the schemes of installed apps open; every link opened is
  // recorded. The completion runs on the next turn of the main run loop.
  void openURL(const std::string& url, const foundation::PlistValue::Dictionary& options = {},
               std::function<void(bool success)> completion = {});
  bool canOpenURL(const std::string& url) const;
  // The in-app store review prompt; the requests are counted.
  void requestReview();
  const ApplicationRecord& record() const { return record_; }

  // Observers stay across launches of the app, for as long as the observer lives.
  static void addObserver(std::weak_ptr<ApplicationObserver> observer);
  // The toolkit's presentation reports each screen it puts over the app.
  static void notePresented(const std::shared_ptr<ViewController>& controller);

  ApplicationState applicationState() const { return state_; }
  // Foreground and background moves, posting the application notifications.
  void enterBackground();
  void enterForeground();

 private:
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> windows_;
  ApplicationState state_ = ApplicationState::active;
  ApplicationRecord record_;
};

}  // namespace ui
