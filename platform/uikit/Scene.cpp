/*
 * Drives a scene through its activation states by following the application's notifications.
 * connect subscribes and tells the delegate; from then on each step moves the state and then calls
 * the delegate. Each step first checks the state, so a repeated notification does nothing, and
 * larger moves pass through the states between.
 */
#include "uikit/Scene.h"

#include "uikit/Application.h"

namespace ui {

// handle_ dies with the scene, so the observers, which hold it weakly, do nothing once it is gone.
Scene::Scene(std::shared_ptr<SceneSession> session)
    : session_(std::move(session)), handle_(std::make_shared<Scene*>(this)) {}

Scene::~Scene() = default;

void Scene::connect(const SceneConnectionOptions& options) {
  if (state_ != SceneActivationState::unattached) return;
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::weak_ptr<Scene*> handle = handle_;
  auto follow = [&](const char* name, void (Scene::*step)()) {
    observers_.push_back(center.addObserver(name, nullptr, [handle, step](const auto&) {
      if (auto self = handle.lock()) ((**self).*step)();
    }));
  };
  follow(Application::willResignActiveNotification, &Scene::resignActive);
  follow(Application::didEnterBackgroundNotification, &Scene::enterBackground);
  follow(Application::willEnterForegroundNotification, &Scene::enterForeground);
  follow(Application::didBecomeActiveNotification, &Scene::activate);
  // The delegate may be replaced or dropped by its own calls; hold it for each.
  if (auto delegate = delegate_) delegate->sceneWillConnectToSession(*this, *session_, options);
  // Until here the state is unattached, so a notification that arrives during the delegate's
  // connect call moves nothing.
  state_ = SceneActivationState::background;
  if (Application::shared().applicationState() != ApplicationState::background) activate();
}

void Scene::activate() {
  if (state_ == SceneActivationState::unattached ||
      state_ == SceneActivationState::foregroundActive)
    return;
  // A jump from background still passes through inactive, so the delegate hears
  // sceneWillEnterForeground before sceneDidBecomeActive.
  if (state_ == SceneActivationState::background) enterForeground();
  state_ = SceneActivationState::foregroundActive;
  if (auto delegate = delegate_) delegate->sceneDidBecomeActive(*this);
}

void Scene::resignActive() {
  if (state_ != SceneActivationState::foregroundActive) return;
  state_ = SceneActivationState::foregroundInactive;
  if (auto delegate = delegate_) delegate->sceneWillResignActive(*this);
}

void Scene::enterBackground() {
  if (state_ == SceneActivationState::unattached || state_ == SceneActivationState::background)
    return;
  // From active, the delegate hears sceneWillResignActive first; from inactive this call does
  // nothing.
  resignActive();
  state_ = SceneActivationState::background;
  if (auto delegate = delegate_) delegate->sceneDidEnterBackground(*this);
}

void Scene::enterForeground() {
  if (state_ != SceneActivationState::background) return;
  state_ = SceneActivationState::foregroundInactive;
  if (auto delegate = delegate_) delegate->sceneWillEnterForeground(*this);
}

}  // namespace ui
