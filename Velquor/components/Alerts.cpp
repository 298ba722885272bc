/*
 * Builds the app's alerts and finds the screen to show them on. `showAlert` and
 * `showNoNetworkAlert` are given their presenter and share `okAlert` for the basic form, while
 * `alertError` starts from the key window and lets `presentOnTop` walk down to the visible screen.
 */
#include "Alerts.h"

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "uikit/AlertController.h"
#include "uikit/Application.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/Window.h"

namespace velquor {

namespace {

// An alert with one "OK" that only closes it.
std::shared_ptr<ui::AlertController> okAlert(const std::string& title, const std::string& message) {
  auto alert = ui::AlertController::make(title, message, ui::AlertControllerStyle::alert);
  alert->addAction(ui::AlertAction::make("OK", ui::AlertActionStyle::cancel));
  return alert;
}

}  // namespace

void showAlert(ui::ViewController& presenter, const std::optional<std::string>& title,
               const std::string& message, bool settingsButton) {
  auto alert = okAlert(title.value_or("Something Went Wrong"), message);
  if (settingsButton) {
    // Added after "OK", which `okAlert` has already put in. The action opens the settings page
    // when tapped and captures nothing, so the presenter need not outlive the alert on its
    // account.
    alert->addAction(
        ui::AlertAction::make("SETTINGS", ui::AlertActionStyle::defaultStyle, [](ui::AlertAction&) {
          ui::Application::shared().openURL(ui::Application::openSettingsURLString);
        }));
  }
  // The divisors are written as 255.0 because integer division would turn each of these channels
  // into 0. As it stands, 154 / 255.0 gives about 0.604.
  alert->view()->setTintColor(ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0, 1));
  alert->view()->layer()->cornerRadius = 13;
  presenter.present(alert, true);
}

void showNoNetworkAlert(ui::ViewController& presenter, AlertLook look) {
  const std::string title = "No Network Connection";
  const std::string message =
      "No network connection at current time.\nVelquor wouldn't be working properly at this "
      "time.Please check your Network Connection";
  // Both looks carry the same title and text; the plain one skips the tint and corner radius set
  // in `showAlert`.
  if (look == AlertLook::styled) {
    showAlert(presenter, title, message);
  } else {
    presenter.present(okAlert(title, message), true);
  }
}

// Calls itself once per container level. With a tab bar whose selected tab is a navigation
// controller, the first call goes to that tab, the second to its visible screen, and the third
// presents there. `root` must not be null, as it is dereferenced at the end.
void presentOnTop(const std::shared_ptr<ui::ViewController>& controller,
                  const std::shared_ptr<ui::ViewController>& root, bool animated,
                  std::function<void()> completion) {
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root)) {
    // An empty container does not stop the search with nothing shown: control falls through and
    // the container itself presents. The completion is moved along a single branch, so it is
    // handed over once.
    if (auto visible = navigation->visibleViewController()) {
      presentOnTop(controller, visible, animated, std::move(completion));
      return;
    }
  }
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root)) {
    if (auto selected = tabs->selectedViewController()) {
      presentOnTop(controller, selected, animated, std::move(completion));
      return;
    }
  }
  root->present(controller, animated, std::move(completion));
}

alertError& alertError::shared() {
  return foundation::processShared<alertError>();
}

void alertError::showNoServersAlert() {
  auto alert = ui::AlertController::make(
      "Servers has not been found",
      "No servers found at current time. Cavernix  wouldn't be working properly at this "
      "time.Please try again later",
      ui::AlertControllerStyle::alert);
  alert->addAction(ui::AlertAction::make("OK", ui::AlertActionStyle::defaultStyle));
  auto window = ui::Application::shared().keyWindow();
  // Without a key window or a root there is nowhere to present, and the log line below is then the
  // sole sign of the call.
  if (window && window->rootViewController()) {
    presentOnTop(alert, window->rootViewController(), true);
  }
  foundation::NSLog("No servers");
}

}  // namespace velquor
