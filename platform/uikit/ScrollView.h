#pragma once

#include <memory>

#include "uikit/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& view) {}
};

// A view whose content can be larger than itself; the offset says which part shows.
class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size) { contentSize_ = size; }
  Point contentOffset() const { return bounds().origin; }
  // Moves the visible part; tells the delegate.
  void setContentOffset(Point offset, bool animated = false);
  EdgeInsets contentInset;
  bool bounces = true;
  bool isScrollEnabled = true;
  bool isPagingEnabled = false;
  bool showsVerticalScrollIndicator = true;
  bool showsHorizontalScrollIndicator = true;

  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
  void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }

  // The largest offset that still shows content: the content's end at the view's end.
  Point maximumContentOffset() const;

 private:
  Size contentSize_;
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace ui
