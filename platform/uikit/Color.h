#pragma once

#include <string>

namespace ui {

// An sRGB colour with alpha, components 0...1. A value: layers take it as their colour too.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  static Color white(double white, double a) { return {white, white, white, a}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color gray() { return white(0.5, 1); }
  static Color lightGray() { return white(2.0 / 3, 1); }
  static Color darkGray() { return white(1.0 / 3, 1); }
  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color systemGray() { return {142 / 255.0, 142 / 255.0, 147 / 255.0, 1}; }
  static Color systemBlue() { return {0, 122 / 255.0, 1, 1}; }
  static Color systemRed() { return {1, 59 / 255.0, 48 / 255.0, 1}; }
  // The default text colour.
  static Color label() { return black(); }

  Color withAlphaComponent(double alpha) const { return {r, g, b, alpha}; }
  // The same colour as a layer takes it.
  Color cgColor() const { return *this; }
  // Equal as shown on screen: components compared at 8-bit precision.
  bool isClose(const Color& other) const;
  bool operator==(const Color&) const = default;
  // "#RRGGBB", or "#RRGGBBAA" when not opaque.
  std::string hex() const;
};

}  // namespace ui
