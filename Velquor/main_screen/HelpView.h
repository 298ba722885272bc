#pragma once

#include <memory>

#include "components/StyledViews.h"
#include "uikit/View.h"

namespace velquor {

class HelpViewDelegate {
 public:
  virtual ~HelpViewDelegate() = default;
  virtual void hideHelpPopup() = 0;
};

// The help popup: a full-window background holding a panel with the help text and OK.
class HelpView : public ui::View {
 public:
  explicit HelpView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<CustomView> popUpView;
  std::weak_ptr<CustomButton> okButton;
  std::weak_ptr<HelpViewDelegate> delegate;

  void okButtonPressed();
};

}  // namespace velquor
