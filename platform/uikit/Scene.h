#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/PlistValue.h"
#include "uikit/Responder.h"

namespace ui {

class Scene;
class SceneSession;

// A link that opened the app, with what the system knows about where it came from.
struct OpenURLContext {
  std::string url;
  std::optional<std::string> sourceApplication;
  std::optional<foundation::PlistValue> annotation;
};

// An activity continued in the app; a universal link arrives as a web-browsing activity.
struct UserActivity {
  static constexpr const char* browsingWebType = "NSUserActivityTypeBrowsingWeb";
  std::string activityType = browsingWebType;
  std::optional<std::string> webpageURL;
};

enum class SceneSessionRole { windowApplication };

enum class SceneActivationState { unattached, foregroundActive, foregroundInactive, background };

// The system's record of one scene of the app.
class SceneSession {
 public:
  SceneSession(std::string persistentIdentifier, SceneSessionRole role)
      : persistentIdentifier_(std::move(persistentIdentifier)), role_(role) {}
  const std::string& persistentIdentifier() const { return persistentIdentifier_; }
  SceneSessionRole role() const { return role_; }

 private:
  std::string persistentIdentifier_;
  SceneSessionRole role_;
};

// What the app delegate answers for a connecting session: a configuration its scene manifest
// declares, by name, and the session's role.
struct SceneConfiguration {
  std::string name;
  SceneSessionRole role = SceneSessionRole::windowApplication;
};

// Why a scene is connecting: links the app was opened with, if any.
struct SceneConnectionOptions {
  std::vector<OpenURLContext> urlContexts;
};

// The delegate of a window scene. Every call comes on the main run loop's thread.
class WindowSceneDelegate {
 public:
  virtual ~WindowSceneDelegate() = default;
  virtual void sceneWillConnectToSession(Scene& scene, SceneSession& session,
                                         const SceneConnectionOptions& options) {}
  virtual void sceneDidDisconnect(Scene& scene) {}
  virtual void sceneDidBecomeActive(Scene& scene) {}
  virtual void sceneWillResignActive(Scene& scene) {}
  virtual void sceneWillEnterForeground(Scene& scene) {}
  virtual void sceneDidEnterBackground(Scene& scene) {}
  // The contexts in the order the system yields them.
  virtual void sceneOpenURLContexts(Scene& scene, const std::vector<OpenURLContext>& contexts) {}
  // Whether the delegate took the activity; when not, the system offers it to the app delegate.
  virtual bool sceneContinueUserActivity(Scene& scene, const UserActivity& activity) {
    return false;
  }
};

// One instance of the app's interface. It follows the application between foreground and
// background (the application's notifications) and tells its delegate.
class Scene : public Responder {
 public:
  explicit Scene(std::shared_ptr<SceneSession> session);
  ~Scene() override;

  const std::shared_ptr<SceneSession>& session() const { return session_; }
  // Held strongly, as the system holds it, for as long as the scene lives.
  std::shared_ptr<WindowSceneDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<WindowSceneDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  SceneActivationState activationState() const { return state_; }

  // The system's side: connects the scene, then brings it to the foreground unless the
  // application is in the background.
  void connect(const SceneConnectionOptions& options);

 private:
  void activate();
  void resignActive();
  void enterBackground();
  void enterForeground();

  std::shared_ptr<SceneSession> session_;
  std::shared_ptr<WindowSceneDelegate> delegate_;
  SceneActivationState state_ = SceneActivationState::unattached;
  std::vector<foundation::NotificationCenter::ObserverId> observers_;
  // Notifications reach the scene through this handle, so a scene that is gone gets none.
  std::shared_ptr<Scene*> handle_;
};

// A scene that shows windows: the one kind of scene the app has.
class WindowScene : public Scene {
 public:
  using Scene::Scene;
};

}  // namespace ui
