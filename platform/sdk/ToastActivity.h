#pragma once

#include "uikit/View.h"

namespace sdk {

// The toast package's activity indicator: a turning spinner laid at the centre of a view, one
// per view ("toastActivity" by name, for drivers).
void makeToastActivity(ui::View& view);
void hideToastActivity(ui::View& view);

}  // namespace sdk
