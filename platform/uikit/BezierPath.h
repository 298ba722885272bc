#pragma once

#include <vector>

#include "uikit/Geometry.h"

namespace ui {

// A path as its drawing commands; shape layers and masks keep it for tests to read.
class BezierPath {
 public:
  enum class Kind { moveTo, lineTo, arc, rect, roundedRect, oval, close };
  struct Element {
    Kind kind = Kind::close;
    Rect rect;
    Point point;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
    bool clockwise = true;
  };

  static BezierPath rect(Rect rect);
  static BezierPath roundedRect(Rect rect, double cornerRadius);
  static BezierPath oval(Rect rect);
  static BezierPath arc(Point center, double radius, double startAngle, double endAngle,
                        bool clockwise);

  void moveTo(Point p);
  void addLineTo(Point p);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void close();

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // The bounding rectangle of rectangles, ovals and arcs' full circles and points.
  Rect bounds() const;

 private:
  void add(Kind kind, Rect rect, Point point = {}, double radius = 0);
  std::vector<Element> elements_;
};

}  // namespace ui
