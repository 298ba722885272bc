// The bottom bar and the floating controls that lie on the key window above the main screen.
#include "MainViewController.h"
#include "foundation/Console.h"
#include "screens/MenuViewController.h"
#include "sdk/LinkComponents.h"
#include "uikit/Application.h"
#include "uikit/Storyboard.h"
#include "uikit/Window.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

using Constraints = std::vector<std::shared_ptr<ui::LayoutConstraint>>;

// Collects the constraints without activating them; layoutOverlays does that for the whole set in
// one place.
void pinEdges(ui::View& view, ui::Window& window, Constraints& out, bool topToSafeArea = false) {
  out.push_back(view.leadingAnchor().constraintEqualTo(window.leadingAnchor()));
  out.push_back(view.trailingAnchor().constraintEqualTo(window.trailingAnchor()));
  out.push_back(view.bottomAnchor().constraintEqualTo(window.bottomAnchor()));
  out.push_back(topToSafeArea
                    ? view.topAnchor().constraintEqualTo(window.safeAreaLayoutGuide().topAnchor())
                    : view.topAnchor().constraintEqualTo(window.topAnchor()));
}

}  // namespace

// Can run again on every layout pass: it puts the overlays on the window, builds the constraints
// once, reactivates them and sets matching frames. Without a key window it does nothing and leaves
// the work to a later call. The views must be on the window before the constraints go active,
// since Auto Layout needs a common ancestor.
void MainViewController::layoutOverlays() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return;
  auto image = tabbarImage.lock();
  auto stack = tabbarStackView.lock();
  auto rateContent = ratePopupView->contentView;
  auto helpContent = helpPopupView->contentView;
  auto customContent = customDNSPopupView->contentView;
  auto deleteContent = deleteDnsPopupView->contentView;

  // The order is the stacking order, later ones on top: the bar lies lowest, then the reload
  // button, then the popups that cover both. Adding a view that is already there brings it to the
  // front again, so the order holds on every pass.
  for (const auto& overlay : std::vector<std::shared_ptr<ui::View>>{
           image, stack, reloadButton, rateContent, helpContent, customContent, deleteContent}) {
    if (overlay) window->addSubview(overlay);
  }
  // Otherwise the autoresizing mask would be turned into constraints of its own that clash with
  // the ones below.
  if (image) image->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (stack) stack->setTranslatesAutoresizingMaskIntoConstraints(false);

  // Made once: every pass reactivates the same rules rather than piling up equal copies.
  if (overlayConstraints_.empty()) {
    Constraints made;
    auto& safeArea = window->safeAreaLayoutGuide();
    if (image) {
      // A positive offset points down: 5 lets the bar reach 5 points below the safe area's bottom,
      // and -9 lifts it 9 points above. The frame code further down repeats these numbers, so
      // change both together.
      const double barOffset = device == DeviceCategory::iPhone6 ? -9 : 5;
      made.push_back(image->leadingAnchor().constraintEqualTo(window->leadingAnchor()));
      made.push_back(image->trailingAnchor().constraintEqualTo(window->trailingAnchor()));
      made.push_back(image->bottomAnchor().constraintEqualTo(safeArea.bottomAnchor(), barOffset));
      made.push_back(image->heightAnchor().constraintEqualToConstant(65));
      if (stack) {
        made.push_back(stack->leadingAnchor().constraintEqualTo(image->leadingAnchor()));
        made.push_back(stack->trailingAnchor().constraintEqualTo(image->trailingAnchor()));
        // Starting 21 points down a bar 65 points high leaves 44 for the stack, the height its
        // frame is given below.
        made.push_back(stack->topAnchor().constraintEqualTo(image->topAnchor(), 21));
        made.push_back(stack->bottomAnchor().constraintEqualTo(image->bottomAnchor()));
      }
    }
    pinEdges(*rateContent, *window, made);
    pinEdges(*helpContent, *window, made);
    // This popup alone starts at the safe area's top instead of the window's.
    pinEdges(*customContent, *window, made, true);
    made.push_back(reloadButton->bottomAnchor().constraintEqualTo(safeArea.bottomAnchor(), -75));
    made.push_back(reloadButton->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -17));
    pinEdges(*deleteContent, *window, made);
    overlayConstraints_ = std::move(made);
  }
  for (const auto& constraint : overlayConstraints_)
    if (!constraint->isActive()) constraint->setActive(true);

  // Nothing solves constraints headless, so the frames they describe are set here as well.
  const ui::Rect bounds = window->bounds();
  const ui::EdgeInsets safe = window->safeAreaInsets();
  const double safeBottom = bounds.height() - safe.bottom;
  if (image) {
    const double barOffset = device == DeviceCategory::iPhone6 ? -9 : 5;
    // In a window 800 points high with a bottom inset of 34, safeBottom is 766. With offset 5 the
    // bar starts at 766 + 5 - 65 = 706 and ends at 771; the stack runs from 727 to the same 771.
    image->setFrame({0, safeBottom + barOffset - 65, bounds.width(), 65});
    if (stack) stack->setFrame({0, image->frame().minY() + 21, bounds.width(), 44});
  }
  rateContent->setFrame(bounds);
  helpContent->setFrame(bounds);
  customContent->setFrame({0, safe.top, bounds.width(), bounds.height() - safe.top});
  deleteContent->setFrame(bounds);
  // The constraints fix just the button's bottom and trailing edges, so its size of 76 is spelled
  // out here. With safeBottom at 766 its top is 766 - 75 - 76 = 615 and its bottom 691, 75 points
  // above the safe area's bottom.
  reloadButton->setFrame({bounds.width() - 17 - 76, safeBottom - 75 - 76, 76, 76});
}

// Brings back what hideTabBar hid. The reload button has a condition of its own: the speed test
// results must be showing and their view not faded out, or it would float over another tab.
void MainViewController::popupDidClose() {
  if (auto image = tabbarImage.lock()) image->setHidden(false);
  if (auto stack = tabbarStackView.lock()) stack->setHidden(false);
  if (speedTestResultsVisible() && speedTestView->contentView->alpha() != 0)
    reloadButton->setHidden(false);
}

void MainViewController::hideTabBar() {
  if (auto image = tabbarImage.lock()) image->setHidden(true);
  if (auto stack = tabbarStackView.lock()) stack->setHidden(true);
  reloadButton->setHidden(true);
}

// Resets both the hidden flag and the alpha of the bar, because hideTabBar uses the one and
// showDnsConnecting fades the bar's image with the other. The reload button is left as it is.
void MainViewController::showTabBarAfterVpnAction() {
  foundation::print("showAllButtonForAfterConnect");
  auto animation = vpnView->vpnButtonAnimationView.lock();
  if (animation) animation->stop();
  if (auto stack = tabbarStackView.lock()) {
    stack->setHidden(false);
    stack->setAlpha(1);
  }
  if (auto image = tabbarImage.lock()) {
    image->setHidden(false);
    image->setAlpha(1);
  }
  auto menu = vpnView->menuButton.lock();
  auto serverList = vpnView->serverListButton.lock();
  // The views are captured as shared pointers, so they last through the animation without the
  // block holding the screen.
  ui::View::animate(0.5, [animation, menu, serverList] {
    if (animation) animation->setAlpha(0);
    if (menu) menu->setAlpha(1);
    if (serverList) serverList->setAlpha(1);
  });
}

void MainViewController::showTabBarAfterVpnDisconnect() {
  showTabBarAfterVpnAction();
}

void MainViewController::menuButtonPressed() {
  auto storyboard = ui::Storyboard::named("Main");
  auto menu = storyboard ? storyboard->instantiate<MenuViewController>("MenuVC") : nullptr;
  // Without the menu the bar must stay: hiding it would leave nothing to bring it back.
  if (!menu) return;
  menu->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  menu->delegate = std::static_pointer_cast<MainViewControllerDelegate>(self());
  // The bar lies on the window, not in this screen's view, so presenting the menu would not take
  // it away by itself.
  hideTabBar();
  present(menu, true);
}

void MainViewController::dismissKeyboard() {
  view()->endEditing(true);
}

void MainViewController::followButtonPressed() {
  const std::string page = build::kSocialPageUrl;
  // A link needs at least a scheme; anything else is no address to open.
  if (sdk::LinkComponents::parse(page).scheme.empty()) return;
  ui::Application::shared().openURL(page, {});
}

}  // namespace velquor
