/*
 * Records a path as a list of drawing commands and computes a box around them. The factories and
 * the drawing calls all end in one private add, which appends an element, and the box is folded
 * from those elements on request, with nothing cached.
 */
#include "uikit/BezierPath.h"

#include <algorithm>
#include <limits>

namespace ui {

BezierPath BezierPath::rect(Rect r) {
  BezierPath p;
  p.add(Kind::rect, r);
  return p;
}

BezierPath BezierPath::roundedRect(Rect r, double cornerRadius) {
  BezierPath p;
  p.add(Kind::roundedRect, r, {}, cornerRadius);
  return p;
}

BezierPath BezierPath::oval(Rect r) {
  BezierPath p;
  p.add(Kind::oval, r);
  return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle,
                           bool clockwise) {
  BezierPath p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void BezierPath::moveTo(Point pt) {
  add(Kind::moveTo, {}, pt);
}
void BezierPath::addLineTo(Point pt) {
  add(Kind::lineTo, {}, pt);
}
void BezierPath::close() {
  add(Kind::close, {});
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle,
                        bool clockwise) {
  add(Kind::arc, {}, center, radius);
  // The shared add takes no angles, so they are filled in on the element it has just appended.
  elements_.back().startAngle = startAngle;
  elements_.back().endAngle = endAngle;
  elements_.back().clockwise = clockwise;
}

void BezierPath::add(Kind kind, Rect rect, Point point, double radius) {
  Element e;
  e.kind = kind;
  e.rect = rect;
  e.point = point;
  e.radius = radius;
  elements_.push_back(e);
}

Rect BezierPath::bounds() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting inverted lets the first element taken set all four edges without a special case.
  double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
  auto take = [&](double xa, double ya, double xb, double yb) {
    x0 = std::min(x0, xa), y0 = std::min(y0, ya), x1 = std::max(x1, xb), y1 = std::max(y1, yb);
  };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::rect:
      case Kind::roundedRect:
      case Kind::oval:
        take(e.rect.minX(), e.rect.minY(), e.rect.maxX(), e.rect.maxY());
        break;
      case Kind::arc:
        // The angles are ignored, so a quarter arc of radius 10 still counts as a 20 by 20 box
        // around its centre.
        take(e.point.x - e.radius, e.point.y - e.radius, e.point.x + e.radius,
             e.point.y + e.radius);
        break;
      case Kind::moveTo:
      case Kind::lineTo:
        take(e.point.x, e.point.y, e.point.x, e.point.y);
        break;
      case Kind::close:
        break;
    }
  }
  // Still infinite when the path is empty or holds only close commands; the default rectangle then
  // replaces infinite sizes.
  if (x0 == inf) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui
