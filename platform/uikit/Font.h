/*
 * A plain value type for fonts: the factories fill in name and size, and `withSize` returns a
 * changed copy, leaving the original as it was.
 */
#pragma once

#include <string>

namespace ui {

// A font by name and point size.
struct Font {
  std::string name = ".SFUI-Regular";
  double size = 17;

  static Font named(std::string name, double size) { return {std::move(name), size}; }
  static Font systemFont(double size) { return {".SFUI-Regular", size}; }
  static Font boldSystemFont(double size) { return {".SFUI-Semibold", size}; }
  Font withSize(double newSize) const { return {name, newSize}; }
  bool operator==(const Font&) const = default;
};

}  // namespace ui
