/*
 * Holds a plain, a highlighted and a remote image reference, and reports them as text fields.
 */
#include "uikit/ImageView.h"

namespace ui {

ImageView::ImageView(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(std::optional<Image> image, std::optional<Image> highlighted)
    : ImageView(Rect{}) {
  image_ = std::move(image);
  highlightedImage_ = std::move(highlighted);
}

void ImageView::describeContent(std::vector<std::string>& fields) const {
  // The highlighted state falls back to the plain image when no highlighted one is set.
  const auto& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (shown) fields.push_back("image=" + shown->name);
  if (remoteImageURL_) fields.push_back("remoteImage=" + *remoteImageURL_);
  View::describeContent(fields);
}

}  // namespace ui
