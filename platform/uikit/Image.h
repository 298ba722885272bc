#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/PlistValue.h"
#include "uikit/Geometry.h"

namespace ui {

// An image of the app's assets, known by its asset name, or one read from a file (a picked
// photo), which keeps its encoded bytes. Pixels are never drawn headless.
struct Image {
  std::string name;
  Size size;
  // The encoded PNG or JPEG bytes of an image read from a file; shared, never copied.
  std::shared_ptr<const foundation::Data> data;

  // An image from encoded bytes, sized from the PNG or JPEG header; absent for anything else
  // or a damaged header.
  static std::optional<Image> fromData(foundation::Data bytes, std::string name = {});

  // The asset of that name: absent for an empty name, or for a name outside the catalogue once
  // one is installed (without a catalogue every name resolves).
  static std::optional<Image> named(const std::string& name);
  // Installs the app's asset names; an empty set removes the catalogue.
  static void setCatalog(std::set<std::string> names);

  bool operator==(const Image&) const = default;
};

// The image as JPEG bytes (quality 0 to 1): the pixels of an image read from a file, PNG or
// JPEG, encoded anew. An asset (never drawn headless) or an undecodable file has none.
std::optional<foundation::Data> jpegRepresentation(const Image& image, double quality);

}  // namespace ui
