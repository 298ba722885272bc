#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Driver.h"
#include "uikit/Image.h"
#include "uikit/ViewController.h"

namespace ui {

class ImagePickerController;

enum class ImagePickerSourceType { photoLibrary, camera, savedPhotosAlbum };

// What a pick hands the delegate.
struct ImagePickerInfo {
  std::optional<Image> originalImage;
  std::optional<Image> editedImage;
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerDidFinishPicking(ImagePickerController& picker,
                                           const ImagePickerInfo& info) {}
  virtual void imagePickerDidCancel(ImagePickerController& picker) {}
};

// The system's photo picker over the device's photo library (a folder of PNG and JPEG files).
// The user picks through the shell (`pick-photo NAME`), or a test through `pick`.
class ImagePickerController : public ViewController {
 public:
  ImagePickerSourceType sourceType = ImagePickerSourceType::photoLibrary;
  bool allowsEditing = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate;

  // The file names the library offers, sorted.
  static std::vector<std::string> libraryPhotoNames();
  // The front-most picker on screen, if any.
  static std::shared_ptr<ImagePickerController> shown();

  // The user picks the library's file of that name: refused when the library has no such
  // readable PNG or JPEG file (a picker lists only what it can show).
  DriverResult pick(const std::string& photoName);
  DriverResult cancel();

  void loadView() override;
  // Swiped away, the picker tells its delegate it was cancelled.
  void sheetSwipedDown() override { (void)cancel(); }
};

}  // namespace ui
