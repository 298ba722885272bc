#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "uikit/Scene.h"

namespace ui {

class Application;

using LaunchOptions = foundation::PlistValue::Dictionary;

// Keys of the options that come with a link opening the app.
namespace OpenURLOptionsKey {
inline constexpr const char* sourceApplication = "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr const char* annotation = "UIApplicationOpenURLOptionsAnnotationKey";
}  // namespace OpenURLOptionsKey

// The app's delegate as the system calls it. Every call comes on the main run loop's thread.
class ApplicationDelegate {
 public:
  using RestorationHandler = std::function<void(std::vector<std::shared_ptr<Responder>>)>;

  virtual ~ApplicationDelegate() = default;
  // nullopt when the app was launched without options.
  virtual bool applicationDidFinishLaunching(Application& application,
                                             const std::optional<LaunchOptions>& options) {
    return true;
  }
  virtual SceneConfiguration applicationConfigurationForConnectingSceneSession(
      Application& application, const SceneSession& session,
      const SceneConnectionOptions& options) = 0;
  virtual void applicationDidDiscardSceneSessions(
      Application& application, const std::vector<std::shared_ptr<SceneSession>>& sessions) {}
  virtual void applicationDidBecomeActive(Application& application) {}
  // A link that opened an app without a connected scene.
  virtual bool applicationOpenURL(Application& application, const std::string& url,
                                  const foundation::PlistValue::Dictionary& options) {
    return false;
  }
  // The older form of the same hook, kept by apps for SDKs written against it; the system no
  // longer calls it.
  virtual bool applicationOpenURL(Application& application, const std::string& url,
                                  const std::optional<std::string>& sourceApplication,
                                  const std::optional<foundation::PlistValue>& annotation) {
    return false;
  }
  virtual bool applicationContinueUserActivity(Application& application,
                                               const UserActivity& activity,
                                               RestorationHandler restorationHandler) {
    return false;
  }
};

}  // namespace ui
