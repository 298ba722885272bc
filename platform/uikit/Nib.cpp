/*
 * Keeps builders by name and runs the one asked for; registering a name again replaces its
 * builder.
 */
#include "uikit/Nib.h"

#include <map>

#include "foundation/Console.h"

namespace ui {

namespace {
// Built on first use, so a registration made while other files' globals are being set up finds the
// map ready.
std::map<std::string, Nib::Builder>& registry() {
  static std::map<std::string, Nib::Builder> builders;
  return builders;
}
}  // namespace

void Nib::registerNib(const std::string& name, Builder builder) {
  registry()[name] = std::move(builder);
}

bool Nib::exists(const std::string& name) {
  return registry().count(name) > 0;
}

void Nib::reset() {
  registry().clear();
}

Nib::Objects Nib::loadNibNamed(const std::string& name, Responder* owner) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    foundation::NSLog("Could not load the interface file named '" + name + "'");
    return {};
  }
  auto builder = it->second;  // a builder may load other files
  return builder(owner);
}

}  // namespace ui
