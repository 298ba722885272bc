/*
 * Fills image views from memory, then from disk, then from the network. setImage() answers from
 * the two caches where it can; otherwise it adds the view to the waiters of the download for that
 * address, starting one if none is running. finish() decodes the body, fills both caches and
 * answers the waiters. The address stored on the view ties the two together: it tells finish()
 * whether the view still wants this image.
 */
#include "sdk/RemoteImageLoader.h"

#include <filesystem>

#include "crypto/Sha256.h"
#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"

namespace sdk {

namespace {

foundation::Error imageError(long code, std::string text) {
  return foundation::Error{RemoteImageLoader::errorDomain, code, std::move(text)};
}

// Posts the completion even though the answer is already known, so that a cache hit does not call
// back into the caller from within setImage().
void later(RemoteImageLoader::Completion completion, foundation::OptionalError error) {
  if (!completion) return;
  foundation::RunLoop::main().async(
      [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

}  // namespace

RemoteImageLoader& RemoteImageLoader::shared() {
  return foundation::processShared<RemoteImageLoader>();
}

std::string RemoteImageLoader::diskCacheDirectory() {
  return (std::filesystem::path(foundation::AppProcess::containerDirectory()) / "Library" /
          "Caches" / "images")
      .string();
}

// Files are named by a digest of the address: any address gives a safe, fixed-length name.
std::string RemoteImageLoader::diskPath(const std::string& url) {
  return (std::filesystem::path(diskCacheDirectory()) / crypto::sha256Hex(url)).string();
}

// The flag is set only once the folder exists, so a failed attempt is repeated at the next
// download that succeeds.
bool RemoteImageLoader::openDiskCache() {
  if (!diskCacheOpen_ && foundation::fs::createDirectories(diskCacheDirectory(), 0700)) {
    foundation::fs::removeOrphanedTemporaries(diskCacheDirectory());
    diskCacheOpen_ = true;
  }
  return diskCacheOpen_;
}

// The size limit is copied when the first download creates the client. A later change of maxBytes
// reaches only the reads from disk.
net::HttpClient& RemoteImageLoader::client() {
  if (!client_) {
    auto configuration = net::HttpClient::defaultConfiguration();
    configuration.maxBodyBytes = maxBytes;
    client_ = std::make_unique<net::HttpClient>(configuration);
  }
  return *client_;
}

std::optional<ui::Image> RemoteImageLoader::cachedImage(const std::string& url) const {
  auto found = memory_.find(url);
  if (found == memory_.end()) return std::nullopt;
  return found->second;
}

// A hit is put into memory, so the next request for the address needs neither the file nor the
// decoder. The age of the file plays no part.
std::optional<ui::Image> RemoteImageLoader::fromDisk(const std::string& url) {
  auto bytes = foundation::fs::readFile(diskPath(url), maxBytes);
  if (!bytes) return std::nullopt;
  auto decoded = decoder.decode(*bytes);
  if (!decoded) return std::nullopt;  // a damaged cache file is downloaded again
  ui::Image image{url, *decoded.pixelSize, nullptr};
  memory_[url] = image;
  return image;
}

void RemoteImageLoader::setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                                 std::optional<ui::Image> placeholder, Completion completion) {
  if (!view) return;
  auto cached = cachedImage(url);
  if (!cached) cached = fromDisk(url);
  view->setImage(cached ? cached : std::move(placeholder));
  view->setRemoteImageURL(url);
  if (cached) {
    later(std::move(completion), std::nullopt);
    return;
  }
  // The reference finds the running download or makes an empty one. A task that is already set
  // means that this view just waits along with the others.
  auto& download = downloads_[url];
  download.waiters.push_back({view, std::move(completion)});
  if (download.task) return;
  ++downloadsStarted_;
  std::weak_ptr<RemoteImageLoader*> handle = weak_.weak();
  download.task = client().get(url, [handle, url](net::HttpResponse response) {
    if (auto self = handle.lock()) (*self)->finish(url, response);
  });
}

void RemoteImageLoader::finish(const std::string& url, const net::HttpResponse& response) {
  // The entry leaves the map before any completion runs. A completion that asks for the same
  // address again after a failure thus starts a new download and does not grow the list being
  // walked below.
  auto node = downloads_.extract(url);
  if (node.empty()) return;
  foundation::OptionalError error = response.error;
  std::optional<ui::Image> image;
  // A transport error takes precedence over the status, and any status but 200 is a failure, other
  // 2xx codes included.
  if (!error && response.statusCode != 200) {
    error = imageError(badStatus, "The image server answered with status " +
                                      std::to_string(response.statusCode) + ".");
  } else if (!error) {
    auto decoded = decoder.decode(response.body);
    if (!decoded) {
      error = imageError(badImage, "The image at " + url + " is unusable: " + decoded.failure);
    } else {
      image = ui::Image{url, *decoded.pixelSize, nullptr};
      memory_[url] = *image;
      // Only bytes that decoded are stored. A failed write is ignored: the image is still shown
      // and stays in memory.
      if (openDiskCache())
        (void)foundation::fs::writeAtomically(diskPath(url), response.body, 0600,
                                              foundation::fs::Durability::cache);
    }
  }
  for (auto& waiter : node.mapped().waiters) {
    auto view = waiter.view.lock();
    // The view has been given another address (or a plain image) since it asked for this one.
    if (!view || view->remoteImageURL() != url) {
      if (waiter.completion)
        waiter.completion(foundation::Error{net::HttpError::kDomain, net::HttpError::kCancelled,
                                            "The image view no longer shows " + url + "."});
      continue;
    }
    if (image) {
      view->setImage(image);
      view->setRemoteImageURL(url);
    }
    if (waiter.completion) waiter.completion(error);
  }
}

}  // namespace sdk
