#pragma once

#include "uikit/Color.h"

// The DNS tab's palette.
namespace velquor::colors {

inline ui::Color green() {
  return ui::Color::rgb(76 / 255.0, 176 / 255.0, 80 / 255.0);
}
inline ui::Color blue() {
  return ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);
}
inline ui::Color lightGreen() {
  return ui::Color::rgb(201 / 255.0, 231 / 255.0, 203 / 255.0);
}
inline ui::Color textGrey() {
  return ui::Color::white(0.302, 1);
}
inline ui::Color disabledTextGrey() {
  return ui::Color::white(0.722, 1);
}
inline ui::Color idleBorderGrey() {
  return ui::Color::white(0.820, 1);
}
// The bottom bar: the DNS and VPN titles flash this blue while their switch runs.
inline ui::Color earlyBlue() {
  return ui::Color::rgb(33 / 255.0, 150 / 255.0, 243 / 255.0);
}
inline ui::Color tabGrey() {
  return ui::Color::white(117 / 255.0, 1);
}
// A field that failed its check.
inline ui::Color errorRed() {
  return ui::Color::rgb(1, 53 / 255.0, 98 / 255.0);
}
// The start button while a save is pending, and after a refused apply.
inline ui::Color applying() {
  return blue().withAlphaComponent(0.6);
}
inline ui::Color removing() {
  return green().withAlphaComponent(0.6);
}
inline ui::Color refused() {
  return blue();
}

}  // namespace velquor::colors
