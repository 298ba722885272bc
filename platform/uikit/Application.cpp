/*
 * Models the app as the system sees it: its windows, the links it opens and its moves between
 * foreground and background. Opening a link asks canOpenURL, records and announces it if allowed,
 * and reports the result on a later turn. Observers live in a list outside the Application object,
 * held weakly, and are told synchronously. State moves go through inactive and post a notification
 * at each step.
 */
#include "uikit/Application.h"

#include <algorithm>
#include <cctype>

#include "device/Device.h"
#include "foundation/AppProcess.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "uikit/Window.h"

namespace ui {

namespace {

// The scheme of a URL ("https" of "https://x"), lower-cased; empty when it has none.
std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  // A scheme starts with a letter, so "1a:b" has none; "Mail+X:b" gives "mail+x".
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char& c : scheme) {
    // The cast matters: passing a negative char to these functions is undefined behaviour.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

std::vector<std::weak_ptr<ApplicationObserver>>& observers() {
  static std::vector<std::weak_ptr<ApplicationObserver>> list;
  return list;
}

template <typename Call>
void notifyObservers(Call call) {
  // Dead observers are cleared out here, on each notification, as there is no call to remove one.
  auto& list = observers();
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return o.expired(); }),
             list.end());
  // A copy: an observer may add another while it is told.
  for (const auto& weak : std::vector<std::weak_ptr<ApplicationObserver>>(list))
    if (auto observer = weak.lock()) call(*observer);
}

}  // namespace

void Application::addObserver(std::weak_ptr<ApplicationObserver> observer) {
  observers().push_back(std::move(observer));
}

void Application::notePresented(const std::shared_ptr<ViewController>& controller) {
  notifyObservers([&](ApplicationObserver& o) { o.didPresent(controller); });
}

Application& Application::shared() {
  return foundation::processShared<Application>();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  keyWindow_ = window;
  // Removing the window before appending it keeps it listed once and moves it to the end when it
  // becomes key again. Passing null clears the key window but keeps the living ones listed.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const auto& w) { return w.expired() || w.lock() == window; }),
                 windows_.end());
  if (window) windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : windows_)
    if (auto window = w.lock()) out.push_back(window);
  return out;
}

bool Application::canOpenURL(const std::string& url) const {
  const std::string scheme = schemeOf(url);
  if (scheme.empty()) return false;
  if (scheme == "http" || scheme == "https") return url.size() > scheme.size() + 3;
  if (url == openSettingsURLString) return true;
  const auto& installed = device::Device::current().settings().installedAppSchemes;
  return std::any_of(installed.begin(), installed.end(),
                     [&](const std::string& s) { return schemeOf(s + ":") == scheme; });
}

void Application::openURL(const std::string& url, const foundation::PlistValue::Dictionary&,
                          std::function<void(bool)> completion) {
  // Decided once, before observers run, so the completion reports this result even if something
  // changes in between. A refused link is neither recorded nor announced.
  const bool opened = canOpenURL(url);
  if (opened) {
    record_.openedUrls.push_back(url);
    notifyObservers([&](ApplicationObserver& o) { o.didOpenURL(url); });
  }
  if (!completion) return;
  foundation::RunLoop::main().async(
      [completion = std::move(completion), opened] { completion(opened); });
}

void Application::requestReview() {
  // Counted first, so an observer reading the record sees this request included.
  record_.reviewRequests += 1;
  notifyObservers([](ApplicationObserver& o) { o.didRequestReview(); });
}

void Application::enterBackground() {
  // A repeated call posts nothing and does not suspend again.
  if (state_ == ApplicationState::background) return;
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Each state is set before its notification, so observers that ask for the state see inactive at
  // the first post and background at the second.
  state_ = ApplicationState::inactive;
  center.post(willResignActiveNotification);
  state_ = ApplicationState::background;
  center.post(didEnterBackgroundNotification);
  // After the observers, so what they stored on the way out is written too: a suspended app may
  // be ended without another word.
  foundation::AppProcess::suspend();
}

void Application::enterForeground() {
  if (state_ == ApplicationState::active) return;
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Mirrors the way out: observers of the first notification still see inactive, and active shows
  // only from the second.
  state_ = ApplicationState::inactive;
  center.post(willEnterForegroundNotification);
  state_ = ApplicationState::active;
  center.post(didBecomeActiveNotification);
}

}  // namespace ui
