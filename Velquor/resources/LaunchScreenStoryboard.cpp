/*
 * Draws a plain white screen with a logo and a title, and registers it as the initial scene of its
 * own storyboard. Registration passes two functions: one makes a bare view controller, the other
 * builds its view and ignores the controller, since there are no outlets to connect. The layout
 * reads the screen's bounds when the builder runs, so nothing is measured at registration.
 */
#include "resources/LaunchScreenStoryboard.h"

#include <memory>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Image.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/Storyboard.h"
#include "uikit/ViewController.h"

namespace velquor::resources {

namespace {

constexpr double kLogoSide = 120;
constexpr double kTitleHeight = 40;
constexpr double kTitleGap = 16;

// White, with the logo a little above the middle and the app's name under it.
std::shared_ptr<ui::View> buildLaunchScreenView() {
  const ui::Rect bounds = ui::Screen::main().bounds();
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  // Puts the logo's bottom edge exactly on the middle of the screen. At a height of 667 the logo
  // covers 213.5 to 333.5, and the title starts 16 points lower, at 349.5.
  const double logoY = bounds.height() / 2 - kLogoSide;
  auto logo = ui::makeOutlet<ui::ImageView>("launchLogo", ui::Image::named("launchLogo"));
  logo->setFrame({(bounds.width() - kLogoSide) / 2, logoY, kLogoSide, kLogoSide});
  logo->setContentMode(ui::ContentMode::scaleAspectFit);
  view->addSubview(logo);

  auto title = ui::makeOutlet<ui::Label>("launchTitle");
  title->setFrame({0, logoY + kLogoSide + kTitleGap, bounds.width(), kTitleHeight});
  title->setText("Velquor");
  title->setFont(ui::Font::boldSystemFont(32));
  title->setTextColor(ui::Color::black());
  title->textAlignment = ui::TextAlignment::center;
  view->addSubview(title);
  return view;
}

}  // namespace

void registerLaunchScreenStoryboard() {
  ui::Storyboard::registerScene(
      "LaunchScreen", "LaunchScreen",
      [] {
        auto controller = std::make_shared<ui::ViewController>();
        controller->setTitle("launch");
        return controller;
      },
      [](ui::ViewController&) { return buildLaunchScreenView(); });
  ui::Storyboard::setInitialScene("LaunchScreen", "LaunchScreen");
}

}  // namespace velquor::resources
