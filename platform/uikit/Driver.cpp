/*
 * Acts on the key window's view tree as a user would: it finds views by identifier, title or text,
 * then taps, scrolls, swipes a sheet away or edits text. For a tap by name, resolve turns the name
 * into a view, unreachableReason decides whether a touch could get to it, and the view or its
 * nearest responding ancestor takes the tap. Actions that cannot be done return a refusal with a
 * readable reason. Nothing found is remembered between calls, so each one searches the tree as it
 * stands.
 */
#include "uikit/Driver.h"

#include <algorithm>
#include <functional>

#include "uikit/Application.h"
#include "uikit/Button.h"
#include "uikit/CollectionView.h"
#include "uikit/GestureRecognizer.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ScrollView.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"
#include "uikit/TextView.h"
#include "uikit/Utf16.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace ui {

namespace {

// Front-most first: later subviews before earlier ones, a view's subviews before itself.
void frontToBack(View& view, const std::function<void(View&)>& visit) {
  // Iterates over a copy of the list, so a visit that changes the subviews does not disturb the
  // loop.
  auto children = view.subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) frontToBack(**it, visit);
  visit(view);
}

// Alpha is tested view by view and not multiplied down the chain: a view at 0.05 inside another at
// 0.05 still counts as shown.
bool shown(const View& view) {
  for (const View* v = &view; v; v = v->superviewPointer())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return true;
}

// Adds each frame origin and takes off the parent's bounds origin, which is how scrolling is
// accounted for. A row at y 300 in a list at y 100 whose bounds start at 250 comes out at 300 -
// 250 + 100 = 150.
Point originInWindow(const View& view) {
  Point at{};
  for (const View* v = &view; v; v = v->superviewPointer()) {
    at.x += v->frame().origin.x;
    at.y += v->frame().origin.y;
    if (const View* parent = v->superviewPointer()) {
      at.x -= parent->bounds().origin.x;
      at.y -= parent->bounds().origin.y;
    }
  }
  return at;
}

// A screen as a person would name it: its scene, the title its bar shows, or its view's class.
std::string screenName(const ViewController& screen) {
  // A scene identifier wins over everything; without one, a navigation controller is named after
  // its top screen by the recursive call below.
  if (!screen.sceneIdentifier().empty()) return screen.sceneIdentifier();
  if (auto navigation = dynamic_cast<const NavigationController*>(&screen))
    if (auto top = navigation->topViewController()) return screenName(*top);
  if (const auto& title = screen.navigationItem().title) return *title;
  if (screen.title()) return *screen.title();
  return screen.isViewLoaded() ? screen.viewIfLoaded()->className() : "a screen";
}

// Climbs to the direct child of the window that holds the view, which may be the view itself. The
// window, or a view outside it, gives nullptr. Stacking is compared between these direct children.
std::shared_ptr<View> topLevelAncestor(View& view, const Window& window) {
  auto v = view.shared();
  while (v && v->superview() && v->superview().get() != &window) v = v->superview();
  return v && v->superview().get() == &window ? v : nullptr;
}

}  // namespace

std::shared_ptr<Window> Driver::window() {
  return Application::shared().keyWindow();
}

std::string Driver::label(const View& view) {
  return view.identifier().empty() ? view.className() : view.identifier();
}

std::vector<std::shared_ptr<View>> Driver::findAll(const std::string& identifier) {
  std::vector<std::shared_ptr<View>> found;
  if (auto w = window())
    frontToBack(*w, [&](View& v) {
      if (v.identifier() == identifier) found.push_back(v.shared());
    });
  return found;
}

// Prefers the front-most match that can be touched. If none can, the front-most one is still
// returned, so the caller can say why it is out of reach instead of reporting it missing.
std::shared_ptr<View> Driver::find(const std::string& identifier) {
  auto all = findAll(identifier);
  for (auto& v : all)
    if (!unreachableReason(*v)) return v;
  return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<View>> Driver::shownInOrder(const std::string& identifier) {
  auto all = findAll(identifier);
  // The reversed visit puts a parent before its subviews and earlier siblings first, and the
  // stable sort keeps that order for views with the same origin.
  std::reverse(all.begin(), all.end());  // tree order breaks ties
  std::vector<std::shared_ptr<View>> found;
  for (auto& v : all)
    if (shown(*v)) found.push_back(v);
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Reading order: top to bottom, then left to right where y is exactly equal.
    const Point pa = originInWindow(*a), pb = originInWindow(*b);
    return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
  });
  return found;
}

std::shared_ptr<Button> Driver::findButton(const std::string& title) {
  std::vector<std::shared_ptr<Button>> found;
  if (auto w = window())
    frontToBack(*w, [&](View& v) {
      auto* b = dynamic_cast<Button*>(&v);
      if (b && b->currentTitle() == title)
        found.push_back(std::static_pointer_cast<Button>(v.shared()));
    });
  for (auto& b : found)
    if (!unreachableReason(*b)) return b;
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<Label> Driver::findLabel(const std::string& text) {
  std::vector<std::shared_ptr<Label>> found;
  if (auto w = window())
    frontToBack(*w, [&](View& v) {
      auto* l = dynamic_cast<Label*>(&v);
      if (l && l->text() == text) found.push_back(std::static_pointer_cast<Label>(v.shared()));
    });
  // Reachability is asked of the superview, because that is the view resolve hands on to be
  // tapped.
  for (auto& l : found)
    if (auto under = l->superview(); under && !unreachableReason(*under)) return l;
  return found.empty() ? nullptr : found.front();
}

// An empty result means no obstacle was found. The checks go from the view's own chain of
// ancestors to running transitions, then to a presented screen and last to a covering view, and
// the first obstacle met is the one reported.
std::optional<std::string> Driver::unreachableReason(const View& view) {
  auto w = window();
  if (!w || view.window() != w) return label(view) + " is not on screen";
  // Goes upward from the view itself, so with several obstacles the nearest is named.
  for (const View* v = &view; v; v = v->superviewPointer()) {
    std::optional<std::string> why;
    if (v->isHidden()) {
      why = "hidden";
    } else if (v->alpha() < 0.01) {
      why = "transparent (alpha below 0.01)";
    } else if (!v->isUserInteractionEnabled()) {
      why = "not taking user interaction";
    } else if (auto* c = dynamic_cast<const Control*>(v); c && !c->isEnabled()) {
      why = "disabled";
    }
    if (!why) continue;
    if (v == &view) return label(view) + " is " + *why;
    return label(view) + " is inside " + label(*v) + ", which is " + *why;
  }
  // The toolkit ignores touches while a screen comes or goes.
  for (auto c = w->rootViewController(); c; c = c->presentedViewController())
    if (c->isBeingPresented() || c->isBeingDismissed())
      return std::string("a screen transition is in progress");
  // A screen presented over the one this view belongs to takes the touches.
  auto top = w->topViewController();
  // With nothing presented the top screen is the root one, and there is no presented screen to
  // compare with.
  if (top && top != w->rootViewController() && top->isViewLoaded()) {
    auto topView = top->view();
    auto mine = topLevelAncestor(const_cast<View&>(view), *w);
    const auto& list = w->subviews();
    auto at = [&](const std::shared_ptr<View>& v) {
      return std::find(list.begin(), list.end(), v);
    };
    // Later subviews lie in front, so a smaller position than the presented view's means being
    // behind it. Views inside the presented screen share its top-level ancestor and pass.
    if (mine && topView->superview() == w && at(mine) < at(topView))
      return label(view) + " is covered by the presented screen " + screenName(*top);
  }
  // A window-sized view laid over everything (an open list's dismiss area, a full-screen
  // popup) takes the touches meant for what lies behind it.
  if (auto mine = topLevelAncestor(const_cast<View&>(view), *w)) {
    const auto& list = w->subviews();
    // mine is a direct child of the window, so the search finds it and the + 1 starts at the view
    // just in front.
    for (auto it = std::find(list.begin(), list.end(), mine) + 1; it < list.end(); ++it) {
      const View& over = **it;
      if (over.isHidden() || over.alpha() < 0.01 || !over.isUserInteractionEnabled()) continue;
      const Rect f = over.frame();
      // In a 390 by 844 window a view at (0, 0) of that size counts as covering, while one
      // starting at y 44 does not, even if it lies over the target.
      if (f.origin.x <= 0 && f.origin.y <= 0 && f.size.width >= w->bounds().size.width &&
          f.size.height >= w->bounds().size.height)
        return label(view) + " is covered by " + label(over);
    }
  }
  return std::nullopt;
}

DriverResult Driver::tap(const std::shared_ptr<View>& view) {
  if (!view) return DriverResult::refused("nothing to tap");
  if (auto reason = unreachableReason(*view)) return DriverResult::refused(*reason);
  // Climbs from the view towards the window, and the first view that can respond takes the tap: a
  // tap on a label inside a cell selects the cell. Within one view an enabled gesture recognizer
  // comes before editing, control actions and selection, and only the first enabled one fires.
  for (auto v = view; v && v != window(); v = v->superview()) {
    for (const auto& recognizer : v->gestureRecognizers()) {
      if (!recognizer->isEnabled()) continue;
      recognizer->recognize();
      return DriverResult::done();
    }
    if (auto field = std::dynamic_pointer_cast<TextField>(v)) {
      if (!field->becomeFirstResponder())
        return DriverResult::refused(label(*field) + " did not begin editing");
      return DriverResult::done();
    }
    if (auto text = std::dynamic_pointer_cast<TextView>(v); text && text->isEditable) {
      if (!text->becomeFirstResponder())
        return DriverResult::refused(label(*text) + " did not begin editing");
      return DriverResult::done();
    }
    if (auto control = std::dynamic_pointer_cast<Control>(v)) {
      control->setHighlighted(true);
      control->sendActions(ControlEvents::touchDown);
      control->setHighlighted(false);
      // Both events go in one call, so a binding that covers the two of them runs once. The
      // highlight is already off by then, and only touchDown actions see it on.
      control->sendActions(ControlEvents::touchUpInside | ControlEvents::primaryActionTriggered);
      return DriverResult::done();
    }
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) {
      if (auto list = std::dynamic_pointer_cast<CollectionView>(cell->superview()))
        if (auto path = list->indexPathForCell(*cell)) {
          list->userSelectItem(*path);
          return DriverResult::done();
        }
    }
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) {
      if (auto list = std::dynamic_pointer_cast<TableView>(cell->superview()))
        if (auto path = list->indexPathForCell(*cell)) {
          list->userSelectRow(*path);
          return DriverResult::done();
        }
    }
  }
  return DriverResult::refused("nothing at " + label(*view) + " responds to a tap");
}

DriverResult Driver::scroll(const std::string& identifier, Scroll direction) {
  auto view = std::dynamic_pointer_cast<ScrollView>(find(identifier));
  if (!view) return DriverResult::refused("no list named " + identifier + " is on screen");
  if (auto reason = unreachableReason(*view)) return DriverResult::refused(*reason);
  if (!view->isScrollEnabled) return DriverResult::refused(label(*view) + " does not scroll");
  // The resting offset is negative by the inset: with a top inset of 20 the list starts at -20,
  // not 0.
  const Point lowest{-view->contentInset.left, -view->contentInset.top};
  const Point highest = view->maximumContentOffset();
  // Sideways only for content that is wider than the view and no taller.
  const bool vertical = view->contentSize().width <= view->bounds().width() ||
                        view->contentSize().height > view->bounds().height();
  Point offset = view->contentOffset();
  // A reference into offset, so the steps below change one axis and leave the other where it was.
  double& along = vertical ? offset.y : offset.x;
  const double page = vertical ? view->bounds().height() : view->bounds().width();
  const double low = vertical ? lowest.y : lowest.x;
  // Content shorter than the view can put the maximum below the minimum, and std::clamp needs its
  // bounds in order.
  const double high = std::max(low, vertical ? highest.y : highest.x);
  switch (direction) {
    case Scroll::down:
      along += page;
      break;
    case Scroll::up:
      along -= page;
      break;
    case Scroll::top:
      along = low;
      break;
    case Scroll::bottom:
      along = high;
      break;
  }
  // Paging stops at the ends: from 600 with a page of 600 and a limit of 900, down asks for 1200
  // and gets 900.
  along = std::clamp(along, low, high);
  view->setContentOffset(offset, false);
  view->layoutIfNeeded();  // the rows scrolled in get their cells now
  return DriverResult::done();
}

DriverResult Driver::scrollTo(const std::string& identifier, const std::string& item) {
  // Starting from the top lets the search go downward only. A missing, unreachable or fixed list
  // is refused here, before the loop.
  if (auto result = scroll(identifier, Scroll::top); !result) return result;
  auto list = std::dynamic_pointer_cast<ScrollView>(find(identifier));
  // A list may have cells only for the rows in view, so the name is looked up afresh after every
  // page.
  for (;;) {
    auto found = resolve(item);
    if (found && found->isDescendantOf(*list) && shown(*found)) {
      // Its place in the list's content, then the least move that shows all of it.
      const Point at = originInWindow(*found), listAt = originInWindow(*list);
      // Window distance plus the offset gives content coordinates: a row at y 450, in a list at y
      // 100 scrolled to 600, lies at 950.
      const double top = at.y - listAt.y + list->contentOffset().y;
      const double height = list->bounds().height();
      Point offset = list->contentOffset();
      // With offset 600 and height 500, a row from 1050 to 1150 ends past 1100, so the offset
      // becomes 650. A row already in full view moves nothing.
      if (top < offset.y) offset.y = top;
      if (top + found->frame().height() > offset.y + height)
        offset.y = top + found->frame().height() - height;
      offset.y = std::clamp(offset.y, -list->contentInset.top,
                            std::max(-list->contentInset.top, list->maximumContentOffset().y));
      list->setContentOffset(offset, false);
      list->layoutIfNeeded();
      return DriverResult::done();
    }
    const double before = list->contentOffset().y;
    scroll(identifier, Scroll::down);
    // An offset that did not move means the last page has been searched. It also ends the loop if
    // the scroll was refused, as its result is not looked at.
    if (list->contentOffset().y == before)
      return DriverResult::refused("no row named " + item + " in " + label(*list));
  }
}

// Tries an identifier first, then a button title, then a label's text, for which the label's
// superview is returned. The numbered form comes last, so a view whose own identifier contains #
// is still found by it.
std::shared_ptr<View> Driver::resolve(const std::string& name) {
  if (auto view = find(name)) return view;
  if (auto button = findButton(name)) return button;
  if (auto text = findLabel(name)) return text->superview();
  // NAME#N, when no view is named so itself.
  const auto hash = name.rfind('#');
  // There must be text on both sides of the last #: neither "#3" nor "row#" names anything.
  if (hash == std::string::npos || hash == 0 || hash + 1 == name.size()) return nullptr;
  std::size_t n = 0;
  for (char c : name.substr(hash + 1)) {
    // The limit is tested before each multiplication, which keeps n at 1000009 or less, however
    // many digits follow.
    if (c < '0' || c > '9' || n > 100000) return nullptr;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  auto rows = shownInOrder(name.substr(0, hash));
  // Counting starts at 1 and covers shown views only: with three rows shown, "row#2" is rows[1],
  // while "row#0" and "row#4" give nullptr.
  return n >= 1 && n <= rows.size() ? rows[n - 1] : nullptr;
}

std::optional<std::string> Driver::tapRefusal(const std::string& name) {
  auto view = resolve(name);
  if (!view) return "no view or button named " + name + " is on screen";
  return unreachableReason(*view);
}

DriverResult Driver::tap(const std::string& name) {
  if (auto view = resolve(name)) return tap(view);
  // resolve has just failed, so tapRefusal takes its no-view branch and there is a reason to
  // dereference.
  return DriverResult::refused(*tapRefusal(name));
}

DriverResult Driver::swipeDown() {
  auto w = window();
  auto top = w ? w->topViewController() : nullptr;
  // The root screen has nothing beneath it to return to, so only a presented one can be swiped
  // away.
  if (!top || top == w->rootViewController())
    return DriverResult::refused("no presented screen is on screen");
  for (auto c = w->rootViewController(); c; c = c->presentedViewController())
    if (c->isBeingPresented() || c->isBeingDismissed())
      return DriverResult::refused("a screen transition is in progress");
  if (!top->isPresentedAsSheet())
    return DriverResult::refused(screenName(*top) + " is not shown as a sheet");
  if (top->isModalInPresentation)
    return DriverResult::refused(screenName(*top) + " cannot be swiped away");
  top->sheetSwipedDown();
  return DriverResult::done();
}

namespace {

// Brings the input into editing as a tap would.
DriverResult beginEditing(const std::shared_ptr<View>& input) {
  // An input already being edited is accepted at once, without the reachability check.
  if (input->isFirstResponder()) return DriverResult::done();
  if (auto reason = Driver::unreachableReason(*input)) return DriverResult::refused(*reason);
  if (!input->becomeFirstResponder())
    return DriverResult::refused(input->identifier() + " did not begin editing");
  return DriverResult::done();
}

// The lookups by identifier pass on nullptr when nothing matches, and that case gets its own
// message here.
DriverResult notText(const std::shared_ptr<View>& input) {
  return DriverResult::refused(input ? input->identifier() + " is not a text input"
                                     : "no such text input");
}

}  // namespace

DriverResult Driver::type(const std::shared_ptr<View>& input, const std::string& text) {
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto area = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !area) return notText(input);
  if (auto begun = beginEditing(input); !begun) return begun;
  // Enters the text one character per call, as typing does, rather than as one block.
  for (const auto& character : utf16::characters(text)) {
    if (field)
      field->insertText(character);
    else
      area->insertText(character);
  }
  return DriverResult::done();
}

DriverResult Driver::type(const std::string& identifier, const std::string& text) {
  return type(find(identifier), text);
}

DriverResult Driver::clear(const std::shared_ptr<View>& input) {
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto area = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !area) return notText(input);
  if (auto begun = beginEditing(input); !begun) return begun;
  // Measured once editing has begun, so the range fits the text the input holds at that moment.
  const TextRange all{0, field ? field->textLength() : area->textLength()};
  // An empty input stays in editing, and no replacement is sent to it.
  if (all.length == 0) return DriverResult::done();
  if (field)
    field->replaceCharacters(all, "");
  else
    area->replaceText(all, "");
  return DriverResult::done();
}

DriverResult Driver::clear(const std::string& identifier) {
  return clear(find(identifier));
}

DriverResult Driver::pressReturn(const std::shared_ptr<View>& input) {
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto area = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !area) return notText(input);
  // Unlike type and clear, this does not begin editing: Return goes only to the input that already
  // has the focus.
  if (!input->isFirstResponder())
    return DriverResult::refused(input->identifier() + " is not being edited");
  // A text field handles Return as a key of its own, while a text view takes it as a line break in
  // its text.
  if (field)
    field->pressReturn();
  else
    area->insertText("\n");
  return DriverResult::done();
}

DriverResult Driver::pressReturn(const std::string& identifier) {
  return pressReturn(find(identifier));
}

}  // namespace ui
