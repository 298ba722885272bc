#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/BasicAnimation.h"
#include "uikit/Color.h"
#include "uikit/Geometry.h"

namespace ui {

// A layer's look: border, corners, clipping, shadow, sublayers, mask and the animations recorded
// on it. Every view has one; screens also make their own.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Rect frame() const { return frame_; }
  void setFrame(Rect frame) {
    frame_ = frame;
    bounds_.size = frame.size;
  }
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds) {
    bounds_ = bounds;
    frame_.size = bounds.size;
  }

  std::optional<Color> backgroundColor;
  Color borderColor = Color::black();
  double borderWidth = 0;
  double cornerRadius = 0;
  bool masksToBounds = false;
  double opacity = 1;
  bool isHidden = false;
  double zPosition = 0;
  std::optional<Color> shadowColor = Color::black();
  Size shadowOffset{0, -3};
  double shadowRadius = 3;
  double shadowOpacity = 0;
  std::string name;

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  // Adding a sublayer that is already here moves it to the top.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void removeFromSuperlayer();

  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

  // Records the animation under the key, replacing one of the same key (which stops, unfinished).
  // A finite animation that is removed on completion leaves when it ends, on the main run loop.
  void addAnimation(std::shared_ptr<BasicAnimation> animation, const std::string& key);
  std::shared_ptr<BasicAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();

  // Called by the view animation machinery when its own animation ends (not a removal).
  void finishAnimation(const std::string& key, const std::shared_ptr<BasicAnimation>& animation);

 private:
  Rect frame_;
  Rect bounds_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  std::shared_ptr<Layer> mask_;
  std::map<std::string, std::shared_ptr<BasicAnimation>> animations_;

  foundation::WeakFactory<Layer> weak_{this};
};

}  // namespace ui
