#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "net/HttpClient.h"
#include "uikit/Image.h"
#include "uikit/ImageDecoder.h"
#include "uikit/ImageView.h"

namespace sdk {

// Image views filled from web addresses: one download per address at a time, decoded images kept
// in memory and the downloaded bytes in the app's caches folder, so a later launch shows them
// without the network. An image view asks for one address at a time: the answer for an address
// it no longer wants (a reused cell now showing another server) is dropped, never shown.
class RemoteImageLoader {
 public:
  static constexpr const char* errorDomain = "sdk.images";
  enum ErrorCode : long { badStatus = 1, badImage = 2 };

  // The app process's loader.
  static RemoteImageLoader& shared();
  // Where the downloaded images are kept: Library/Caches/images in the app's container, one file
  // per address, named by its SHA-256.
  static std::string diskCacheDirectory();
  static std::string diskPath(const std::string& url);

  // Bodies larger than this end the download as a failure.
  std::size_t maxBytes = 8u << 20;
  ui::ImageDecoder decoder;

  using Completion = std::function<void(const foundation::OptionalError&)>;
  // Shows `placeholder` (nothing when absent) at once, then the image at `url` once it is there;
  // a failure leaves the placeholder. The completion runs when this view's request ends, also for
  // a request replaced by a later one (with a cancelled error); on the main run loop, never
  // inside this call.
  void setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                std::optional<ui::Image> placeholder = std::nullopt, Completion completion = {});

  std::optional<ui::Image> cachedImage(const std::string& url) const;
  // Drops the decoded images; the disk cache stays.
  void clearMemoryCache() { memory_.clear(); }
  std::size_t downloadsStarted() const { return downloadsStarted_; }

 private:
  struct Waiter {
    std::weak_ptr<ui::ImageView> view;
    Completion completion;
  };
  struct Download {
    std::shared_ptr<net::HttpTask> task;
    std::vector<Waiter> waiters;
  };

  void finish(const std::string& url, const net::HttpResponse& response);
  std::optional<ui::Image> fromDisk(const std::string& url);
  // Makes the caches folder and clears what killed writes left in it, once per process.
  bool openDiskCache();
  net::HttpClient& client();

  std::map<std::string, ui::Image> memory_;
  std::map<std::string, Download> downloads_;
  std::unique_ptr<net::HttpClient> client_;
  std::size_t downloadsStarted_ = 0;
  bool diskCacheOpen_ = false;
  // Answers that arrive after the process's loader is gone are dropped.
  foundation::WeakFactory<RemoteImageLoader> weak_{this};
};

}  // namespace sdk
