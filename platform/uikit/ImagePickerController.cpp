/*
 * Offers the image files of one folder as a photo library and hands the chosen one, decoded, to a
 * weakly held delegate. The folder is read afresh for the on-screen list and again for each pick,
 * so a file added after the view loaded can be picked although the list does not show it. A
 * successful pick and a cancel reach the delegate if it still exists; a refused pick goes back to
 * the caller alone.
 */
#include "uikit/ImagePickerController.h"

#include <algorithm>
#include <filesystem>

#include "device/Device.h"
#include "foundation/FileSystem.h"
#include "uikit/Label.h"
#include "uikit/Window.h"

namespace ui {

namespace {

// Photos larger than this are not offered: a picked photo is held in memory whole.
constexpr std::size_t kMaxPhotoBytes = 32u << 20;

// Judges by the extension alone, in any case, so "A.JPG" passes; the content is first checked when
// `pick` decodes it.
bool looksLikePhoto(const std::filesystem::path& path) {
  auto ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

std::vector<std::string> ImagePickerController::libraryPhotoNames() {
  std::vector<std::string> names;
  const auto& folder = device::Device::current().settings().photoLibraryDirectory;
  if (folder.empty()) return names;
  std::error_code ec;
  // Errors land in `ec` instead of being thrown: a folder that cannot be opened gives no names,
  // and a failed step ends the walk with those found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec) && looksLikePhoto(it->path()))
      names.push_back(it->path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::shared_ptr<ImagePickerController> ImagePickerController::shown() {
  auto window = Driver::window();
  return window ? std::dynamic_pointer_cast<ImagePickerController>(window->topViewController())
                : nullptr;
}

void ImagePickerController::loadView() {
  ViewController::loadView();
  auto list = std::make_shared<Label>();
  list->setIdentifier("photoLibrary");
  list->numberOfLines = 0;
  std::string text = "Photos:";
  for (const auto& name : libraryPhotoNames()) text += "\n" + name;
  list->setText(text);
  list->setFrame({16, 60, 343, 400});
  view()->addSubview(list);
}

DriverResult ImagePickerController::pick(const std::string& photoName) {
  const auto names = libraryPhotoNames();
  // The listing holds bare file names, so a name with a folder part, such as "../a.png", is
  // refused before a path is made of it.
  if (std::find(names.begin(), names.end(), photoName) == names.end())
    return DriverResult::refused("the photo library has no photo named " + photoName);
  const auto path =
      std::filesystem::path(device::Device::current().settings().photoLibraryDirectory) / photoName;
  auto bytes = foundation::fs::readFile(path.string(), kMaxPhotoBytes);
  if (!bytes) return DriverResult::refused("the photo " + photoName + " cannot be read");
  auto image = Image::fromData(*bytes, photoName);
  if (!image)
    return DriverResult::refused("the photo " + photoName + " is not a PNG or JPEG image");
  // No editing step exists here: an edited image is the original.
  ImagePickerInfo info{image, allowsEditing ? image : std::nullopt};
  // The delegate may drop the last other reference to the picker during the call; this one keeps
  // it alive until then.
  auto keep = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  if (auto d = delegate.lock()) d->imagePickerDidFinishPicking(*this, info);
  return DriverResult::done();
}

// With no live delegate the picker dismisses itself; otherwise closing it is left to the delegate.
DriverResult ImagePickerController::cancel() {
  auto keep = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  if (auto d = delegate.lock())
    d->imagePickerDidCancel(*this);
  else
    dismiss(true);
  return DriverResult::done();
}

}  // namespace ui
