/*
 * Works out an animation's total time from its begin time, duration, reversal and repeat count.
 */
#include "uikit/BasicAnimation.h"

#include <algorithm>
#include <cmath>

namespace ui {

double BasicAnimation::activeDuration() const {
  if (std::isinf(repeatCount)) return infinity;
  double once = duration * (autoreverses ? 2 : 1);
  // A count of 0 still plays once; 0.25 seconds, reversed, 3 times gives 1.5.
  return beginTime + once * std::max(repeatCount, 1.0);
}

}  // namespace ui
