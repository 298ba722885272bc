/*
 * Builds the consent screen in code and funnels both buttons into a single answer. A tap records
 * the choice in ConsentInformation first, then dismisses the screen, and onAnswer runs last, from
 * the dismissal's completion.
 */
#include "sdk/ConsentFormViewController.h"

#include "sdk/ConsentInformation.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace sdk {

void ConsentFormViewController::loadView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double width = screen.width();
  auto view = std::make_shared<ui::View>(screen);
  view->setBackgroundColor(ui::Color::white());

  // Everything is laid out from the screen width with 20 points on each side: a width of 390 gives
  // labels and buttons of 350.
  auto title = ui::makeOutlet<ui::Label>("consentFormTitle", ui::Rect{20, 120, width - 40, 30});
  title->setText(titleText);
  title->setFont(ui::Font::boldSystemFont(22));
  auto message =
      ui::makeOutlet<ui::Label>("consentFormMessage", ui::Rect{20, 170, width - 40, 120});
  message->setText(messageText);
  // Zero lifts the line limit, so the long message can wrap.
  message->numberOfLines = 0;

  auto button = [&](const char* identifier, const char* text, double y, bool consented) {
    auto b = ui::makeOutlet<ui::Button>(identifier, ui::ButtonType::system);
    b->setFrame({20, y, width - 40, 50});
    b->setTitle(std::string(text));
    // The handler outlives this call, so it captures the flag by value and reaches the controller
    // through weak_ instead of a plain pointer.
    b->addTarget(
        weak_.bind([consented](ConsentFormViewController& self) { self.answer(consented); }),
        ui::ControlEvents::touchUpInside);
    view->addSubview(b);
  };
  view->addSubview(title);
  view->addSubview(message);
  button("consentButton", consentTitle, 320, true);
  button("doNotConsentButton", doNotConsentTitle, 380, false);
  setView(view);
}

void ConsentFormViewController::answer(bool consented) {
  // The dismissal is animated, so a second tap could still arrive; only the first one counts.
  if (answered_) return;
  answered_ = true;
  ConsentInformation::shared().userAnswered(consented);
  // The callback moves into the dismissal's completion, and the member is cleared explicitly
  // because a moved-from std::function has no specified content.
  auto done = std::move(onAnswer);
  onAnswer = nullptr;
  dismiss(true, [done, consented] {
    if (done) done(consented);
  });
}

}  // namespace sdk
