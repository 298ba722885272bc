/*
 * Puts one screen over another and takes it away again, working from the outermost parent of the
 * controller that was asked. A presentation is kept as two links: the presenter owns what it
 * presents, and the presented controller points back weakly. Both operations run in two halves:
 * views and will-calls change at once, while did-calls, the clearing of flags and the completion
 * wait for a block on the main run loop. The immediate variant unhooks a whole chain with no
 * appearance calls and no waiting.
 */
#include <vector>

#include "foundation/Console.h"
#include "foundation/RunLoop.h"
#include "uikit/Application.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

// Presenting and dismissing screens, as transitions that end on the main run loop.
namespace ui {

namespace {

// For these styles only, the presenter gets disappearance calls and its view leaves the window;
// under a sheet it stays where it is.
bool coversPresenter(const ViewController& presented) {
  return presented.modalPresentationStyle == ModalPresentationStyle::fullScreen ||
         presented.modalPresentationStyle == ModalPresentationStyle::currentContext;
}

std::string nameOf(const ViewController& controller) {
  if (!controller.sceneIdentifier().empty()) return controller.sceneIdentifier();
  return controller.title().value_or("a view controller");
}

// With no animation the delay is 0, but the block still goes through the run loop, so both cases
// share one ending.
void afterTransition(bool animated, std::function<void()> block) {
  foundation::RunLoop::main().asyncAfter(animated ? ViewController::transitionDuration : 0,
                                         std::move(block));
}

}  // namespace

ViewController* ViewController::presentationRoot() {
  ViewController* root = this;
  while (root->parent_) root = root->parent_;
  return root;
}

// Links are kept on the root, so a child inside a container answers for its outermost parent. The
// cast only reaches the non-const walk; nothing is changed.
std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  return const_cast<ViewController*>(this)->presentationRoot()->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  return const_cast<ViewController*>(this)->presentationRoot()->presenting_.lock();
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  auto presenter = presentationRoot()->self();
  if (!controller || !presenter || controller == presenter) return;
  if (presenter->presented_) {
    foundation::NSLog("Attempt to present " + nameOf(*controller) + " on " + nameOf(*presenter) +
                      " which is already presenting " + nameOf(*presenter->presented_));
    return;
  }
  // A controller has room for one presenter, so a second link would overwrite the first while the
  // first presenter still held it.
  if (controller->presenting_.lock() || controller->parent_) {
    foundation::NSLog("Attempt to present " + nameOf(*controller) +
                      " which is already presented or contained");
    return;
  }
  // Checked before any link is set, so a refused presentation leaves both controllers as they
  // were.
  auto window = presenter->view_ ? presenter->view_->window() : nullptr;
  if (!window) {
    foundation::NSLog("Attempt to present " + nameOf(*controller) + " on " + nameOf(*presenter) +
                      " whose view is not in the window hierarchy");
    return;
  }
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  const bool covers = coversPresenter(*controller);
  auto view = controller->view();
  view->setFrame(window->bounds());
  // The presenter is told it will disappear, but its view stays in the window until the transition
  // ends, so there is something behind the incoming screen.
  if (covers) presenter->beginAppearanceTransition(false, animated);
  window->addSubview(view);
  controller->beginAppearanceTransition(true, animated);
  Application::notePresented(controller);
  std::weak_ptr<ViewController> weakPresented = controller;
  afterTransition(animated,
                  presenter->weak_.bind([weakPresented, covers, completion = std::move(completion)](
                                            ViewController& presenter) {
                    auto presented = weakPresented.lock();
                    // The chain may have been unhooked while the block waited; then the did-calls
                    // and the completion are skipped.
                    if (!presented || presenter.presented_ != presented) return;
                    presented->beingPresented_ = false;
                    presented->endAppearanceTransition();
                    if (covers) {
                      presenter.view_->removeFromSuperview();
                      presenter.endAppearanceTransition();
                    }
                    if (completion) completion();
                  }));
}

// If A presents B and B presents C, calling this on A removes B and C, while calling it on B or on
// C removes only C.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
  ViewController* root = presentationRoot();
  std::shared_ptr<ViewController> presenter, dismissed;
  if (root->presented_) {
    presenter = root->self();
    dismissed = root->presented_;
  } else if (auto p = root->presenting_.lock()) {
    presenter = p;
    dismissed = root->self();
  }
  if (!presenter || !dismissed) {
    // With nothing to dismiss, the completion is still called, and still not from inside this
    // call.
    if (completion) foundation::RunLoop::main().async(std::move(completion));
    return;
  }
  if (dismissed->beingPresented_ || dismissed->beingDismissed_) {
    foundation::NSLog("Attempt to dismiss " + nameOf(*dismissed) +
                      " while a presentation or dismiss is in progress");
    return;
  }
  // Runs from the dismissed screen up to the top one. The strong pointers keep the controllers
  // alive while their links are cleared.
  std::vector<std::shared_ptr<ViewController>> chain{dismissed};
  while (chain.back()->presented_) chain.push_back(chain.back()->presented_);
  auto top = chain.back();
  const bool covers = coversPresenter(*dismissed);
  dismissed->beingDismissed_ = true;
  top->beginAppearanceTransition(false, animated);
  // A covering presentation took the presenter's view out, so it goes back beneath the top view
  // before that view leaves.
  if (covers && presenter->view_ && !presenter->view_->window()) {
    if (auto window = top->view_ ? top->view_->window() : nullptr) {
      window->insertSubviewBelow(presenter->view_, top->view_);
      presenter->beginAppearanceTransition(true, animated);
    }
  }
  // Noted now so that the end call in the block is made only if an appearance is under way.
  const bool revealed = covers && presenter->appearance_ == Appearance::appearing;
  afterTransition(animated, [presenter, chain, revealed, completion = std::move(completion)] {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      auto& c = *it;
      if (c->view_) c->view_->removeFromSuperview();
      c->presented_.reset();
      c->presenting_.reset();
    }
    presenter->presented_.reset();
    chain.front()->beingDismissed_ = false;
    chain.back()->endAppearanceTransition();
    if (revealed) presenter->endAppearanceTransition();
    // Called last, when the links and the flag are cleared, so it can present another screen from
    // the same presenter.
    if (completion) completion();
  });
}

// Looks at this controller's own link, not the root's, so a child inside a presented container
// answers false.
bool ViewController::isPresentedAsSheet() const {
  if (!presenting_.lock()) return false;
  switch (modalPresentationStyle) {
    case ModalPresentationStyle::automatic:
    case ModalPresentationStyle::pageSheet:
    case ModalPresentationStyle::formSheet:
    case ModalPresentationStyle::popover:
      return true;
    default:
      return false;
  }
}

void ViewController::sheetSwipedDown() {
  dismiss(true);
}

void ViewController::dismissChainImmediately() {
  auto presented = presentationRoot()->presented_;
  presentationRoot()->presented_.reset();
  while (presented) {
    if (presented->view_) presented->view_->removeFromSuperview();
    presented->presenting_.reset();
    // Moved out first, because overwriting `presented` below may destroy the controller that held
    // the rest of the chain.
    auto next = std::move(presented->presented_);
    presented->presented_.reset();
    presented = next;
  }
}

}  // namespace ui
