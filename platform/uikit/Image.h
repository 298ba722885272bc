#pragma once

#include <optional>
#include <set>
#include <string>

#include "uikit/Geometry.h"

namespace ui {

// An image of the app's assets, known by its asset name. Pixels are never drawn headless.
struct Image {
  std::string name;
  Size size;

  // The asset of that name: absent for an empty name, or for a name outside the catalogue once
  // one is installed (without a catalogue every name resolves).
  static std::optional<Image> named(const std::string& name);
  // Installs the app's asset names; an empty set removes the catalogue.
  static void setCatalog(std::set<std::string> names);

  bool operator==(const Image&) const = default;
};

}  // namespace ui
