/*
 * Prints the key window's view tree as indented text and works out the names it prints. `describe`
 * gets a map from view to name out of `shownNames`, then `dump` walks the tree depth first and
 * looks each view up in it. `namesOnScreen` reads the same map, so the printed screen and the
 * completion list number duplicates alike.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "foundation/TextForm.h"
#include "uikit/AlertController.h"
#include "uikit/Driver.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

// The screen as text for the device shell's `show`.
namespace ui {

namespace {

bool hasContent(const std::vector<std::string>& fields) {
  for (const auto& f : fields)
    if (f.rfind("text=", 0) == 0 || f.rfind("title=", 0) == 0 || f.rfind("image=", 0) == 0 ||
        f.rfind("placeholder=", 0) == 0)
      return true;
  return false;
}

using Names = std::map<const View*, std::string>;

// A hidden or nearly transparent view ends the walk here, so its whole subtree stays out of the
// text too.
void dump(const View& view, int depth, std::ostringstream& out, const Names& names) {
  if (view.isHidden() || view.alpha() < 0.01) return;
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  if (auto controller = view.viewController()) {
    if (auto alert = std::dynamic_pointer_cast<AlertController>(controller)) {
      out << indent << "alert " << foundation::text::optional(alert->title()) << " "
          << foundation::text::optional(alert->message()) << "\n";
    } else {
      out << indent << "screen " << typeName(typeid(*controller));
      if (!controller->sceneIdentifier().empty()) out << " " << controller->sceneIdentifier();
      if (controller->title()) out << " title=" << foundation::text::quoted(*controller->title());
      out << "\n";
    }
    // The controller's heading takes a level of its own, so its view and everything below print
    // one step further in.
    ++depth;
  }
  std::vector<std::string> fields;
  view.describeContent(fields);
  int childDepth = depth;
  // A view with neither a name nor content prints no line and adds no indent: children of a bare
  // container at depth 2 print at depth 2 themselves.
  if (!view.identifier().empty() || hasContent(fields)) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << (view.identifier().empty() ? "-" : view.identifier());
    // The mapped name starts with the identifier, so cutting that off leaves the number: "row#2"
    // gives "#2", and a name without a number gives nothing.
    if (auto name = names.find(&view); name != names.end())
      out << name->second.substr(view.identifier().size());
    out << " " << view.className();
    for (const auto& f : fields) out << " " << f;
    out << "\n";
    ++childDepth;
  }
  for (const auto& child : view.subviews()) dump(*child, childDepth, out, names);
}

}  // namespace

std::map<const View*, std::string> Driver::shownNames() {
  std::map<const View*, std::string> names;
  auto w = window();
  if (!w) return names;
  std::set<std::string> seen;
  std::function<void(const View&)> collect = [&](const View& v) {
    // The first view met with an identifier names all that share it, so later ones are skipped and
    // `shownInOrder` runs once per identifier.
    if (!v.identifier().empty() && seen.insert(v.identifier()).second) {
      const auto rows = shownInOrder(v.identifier());
      for (std::size_t i = 0; i < rows.size(); ++i)
        names[rows[i].get()] =
            rows.size() > 1 ? v.identifier() + "#" + std::to_string(i + 1) : v.identifier();
    }
    for (const auto& child : v.subviews()) collect(*child);
  };
  collect(*w);
  return names;
}

std::vector<std::string> Driver::namesOnScreen() {
  std::vector<std::string> names;
  for (const auto& [view, name] : shownNames()) names.push_back(name);
  // The map is ordered by view address, which changes from run to run; sorting makes the list
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Driver::describe() {
  auto w = window();
  if (!w) return "no key window\n";
  std::ostringstream out;
  out << "window " << ui::describe(w->bounds()) << "\n";
  const auto names = shownNames();
  for (const auto& child : w->subviews()) dump(*child, 1, out, names);
  return out.str();
}

}  // namespace ui
