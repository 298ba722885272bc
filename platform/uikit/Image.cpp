/*
 * Looks asset names up in one process-wide catalogue, which `setCatalog` replaces whole.
 */
#include "uikit/Image.h"

namespace ui {

namespace {
std::set<std::string>& catalog() {
  // Built on first use, so static initialisers in other files can call in safely.
  static std::set<std::string> names;
  return names;
}
}  // namespace

std::optional<Image> Image::named(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (!catalog().empty() && !catalog().count(name)) return std::nullopt;
  return Image{name, {}, nullptr};
}

void Image::setCatalog(std::set<std::string> names) {
  catalog() = std::move(names);
}

}  // namespace ui
