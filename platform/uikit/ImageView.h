#pragma once

#include <optional>
#include <string>

#include "uikit/Image.h"
#include "uikit/View.h"

namespace ui {

// Shows one image of the app's assets, or one to be fetched from an address.
class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {});
  explicit ImageView(std::optional<Image> image, std::optional<Image> highlighted = std::nullopt);

  const std::optional<Image>& image() const { return image_; }
  // A plain image replaces any remote one asked for: its late answer is then not shown.
  void setImage(std::optional<Image> image) {
    image_ = std::move(image);
    remoteImageURL_.reset();
  }
  const std::optional<Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::optional<Image> image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  // The address of the remote image this view shows or waits for; the loader that fetches it
  // sets `image` later, only while this still names the same address.
  const std::optional<std::string>& remoteImageURL() const { return remoteImageURL_; }
  void setRemoteImageURL(std::optional<std::string> url) { remoteImageURL_ = std::move(url); }

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  std::optional<Image> image_;
  std::optional<Image> highlightedImage_;
  bool highlighted_ = false;
  std::optional<std::string> remoteImageURL_;
};

}  // namespace ui
