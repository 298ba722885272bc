// The remote image loader against a server of good and bad images: the world's service when the
// test runs inside a world (VELQUOR_IMAGE_BASE, e.g. https://<service host>), else the same
// images from the tests' HTTPS server on loopback. A real clock: the transfers are real.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "net/HttpClient.h"
#include "sdk/RemoteImageLoader.h"
#include "testing/LocalHttpsServer.h"
#include "testing/TestDevice.h"
#include "uikit/ImageView.h"

namespace {

using foundation::RunLoop;
using sdk::RemoteImageLoader;

class RemoteImageLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* base = std::getenv("VELQUOR_IMAGE_BASE")) {
      base_ = base;
      return;
    }
    server_ = new vtest::LocalHttpsServer;
    ASSERT_NE(server_->port(), 0) << "the image server did not start";
    base_ = server_->url("");
    // The loader's client takes the default configuration: it trusts the server's CA.
    net::HttpClient::Configuration trusting;
    trusting.extraCaFile = server_->file("ca.pem");
    net::HttpClient::setDefaultConfiguration(trusting);
  }
  static void TearDownTestSuite() {
    if (!server_) return;
    net::HttpClient::setDefaultConfiguration({});
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    loop_ = std::make_shared<RunLoop>(std::make_shared<foundation::RealClock>());
    RunLoop::setMain(loop_);
  }

  static std::string url(const std::string& path) { return base_ + path; }

  // Every wait on the loop is a guard against a hang, not a bound on the time: fresh TLS
  // connections under the sanitizers on a busy machine take their time.
  static constexpr double kHangGuard = 180;

  // Asks for the image and waits for this view's request to end.
  foundation::OptionalError load(RemoteImageLoader& loader,
                                 const std::shared_ptr<ui::ImageView>& view,
                                 const std::string& path,
                                 std::optional<ui::Image> placeholder = std::nullopt) {
    // Shared with the completion: after a hang it may still come once this has returned.
    struct Outcome {
      bool done = false;
      foundation::OptionalError error;
    };
    auto outcome = std::make_shared<Outcome>();
    loader.setImage(view, url(path), placeholder, [outcome](const foundation::OptionalError& e) {
      outcome->error = e;
      outcome->done = true;
    });
    EXPECT_TRUE(loop_->runUntil([&] { return outcome->done; }, kHangGuard)) << path;
    return outcome->error;
  }

  static inline std::string base_;
  static inline vtest::LocalHttpsServer* server_ = nullptr;
  vtest::TestDevice device_;
  std::shared_ptr<RunLoop> loop_;
};

TEST_F(RemoteImageLoaderTest, GoodImagesShowAtTheirPixelSizeAndBadOnesLeaveThePlaceholder) {
  struct Case {
    const char* path;
    std::optional<ui::Size> size;  // absent: a failure
    long code;                     // the failure's code
  };
  const Case cases[] = {
      {"/test/image.png", ui::Size{48, 32}, 0},
      {"/test/image.jpg", ui::Size{24, 16}, 0},
      {"/test/slow.png", ui::Size{48, 32}, 0},
      {"/test/not-image.png", std::nullopt, RemoteImageLoader::badImage},
      {"/test/truncated.png", std::nullopt, RemoteImageLoader::badImage},
      {"/test/truncated.jpg", std::nullopt, RemoteImageLoader::badImage},
      {"/test/huge-dimensions.png", std::nullopt, RemoteImageLoader::badImage},
      {"/test/missing.png", std::nullopt, RemoteImageLoader::badStatus},
  };
  const auto placeholder = ui::Image::named("flagPlaceholder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RemoteImageLoader loader;
    auto view = std::make_shared<ui::ImageView>();
    view->setImage(ui::Image::named("previous"));
    bool called = false;
    loader.setImage(view, url(c.path), placeholder,
                    [&](const foundation::OptionalError&) { called = true; });
    EXPECT_EQ(view->image(), placeholder) << "the placeholder shows while loading";
    EXPECT_FALSE(called) << "never inside the call";
    ASSERT_TRUE(loop_->runUntil([&] { return called; }, kHangGuard));

    auto error = load(loader, view, c.path, placeholder);  // a second ask: memory, or again
    if (c.size) {
      EXPECT_FALSE(error);
      ASSERT_TRUE(view->image());
      EXPECT_EQ(view->image()->size, *c.size);
      EXPECT_EQ(view->image()->name, url(c.path));
      EXPECT_EQ(loader.downloadsStarted(), 1u) << "the second ask comes from memory";
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain, RemoteImageLoader::errorDomain);
      EXPECT_EQ(error->code, c.code) << error->localizedDescription;
      EXPECT_EQ(view->image(), placeholder);
      EXPECT_EQ(loader.downloadsStarted(), 2u) << "failures are not cached";
    }
  }
}

TEST_F(RemoteImageLoaderTest, ABodyOverTheLimitFails) {
  RemoteImageLoader loader;
  loader.maxBytes = 64;  // the PNG has 122 bytes
  auto view = std::make_shared<ui::ImageView>();
  auto error = load(loader, view, "/test/image.png");
  ASSERT_TRUE(error);
  EXPECT_FALSE(view->image());
}

TEST_F(RemoteImageLoaderTest, DownloadedImagesAreKeptInTheCachesFolderAcrossLaunches) {
  auto view = std::make_shared<ui::ImageView>();
  {
    RemoteImageLoader loader;
    ASSERT_FALSE(load(loader, view, "/test/image.jpg"));
  }
  namespace fs = std::filesystem;
  const std::string directory = RemoteImageLoader::diskCacheDirectory();
  EXPECT_EQ(directory.rfind(device_.device().appContainer(), 0), 0u) << directory;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(directory)) {
    ++files;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(files, 1);

  // A new loader (a new launch) shows it at once from disk, without a download.
  RemoteImageLoader later;
  auto other = std::make_shared<ui::ImageView>();
  later.setImage(other, url("/test/image.jpg"));
  ASSERT_TRUE(other->image());
  EXPECT_EQ(other->image()->size, (ui::Size{24, 16}));
  EXPECT_EQ(later.downloadsStarted(), 0u);
}

TEST_F(RemoteImageLoaderTest, ALateAnswerNeverLandsInAViewThatHasMovedOn) {
  RemoteImageLoader loader;
  auto view = std::make_shared<ui::ImageView>();
  foundation::OptionalError slowResult;
  bool slowDone = false;
  loader.setImage(view, url("/test/slow.png"), std::nullopt,
                  [&](const foundation::OptionalError& e) {
                    slowResult = e;
                    slowDone = true;
                  });
  // The view is reused for another server before the slow flag arrives.
  ASSERT_FALSE(load(loader, view, "/test/image.jpg"));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->name, url("/test/image.jpg"));
  ASSERT_TRUE(loop_->runUntil([&] { return slowDone; }, kHangGuard));
  ASSERT_TRUE(slowResult);
  EXPECT_EQ(slowResult->code, net::HttpError::kCancelled);
  EXPECT_EQ(view->image()->name, url("/test/image.jpg")) << "still the second server's flag";

  // A plain image (the Best Location icon) also replaces a pending one.
  slowDone = false;
  loader.setImage(view, url("/test/slow.png"), std::nullopt,
                  [&](const foundation::OptionalError&) { slowDone = true; });
  view->setImage(ui::Image::named("bestLocationIcon"));
  EXPECT_FALSE(view->remoteImageURL());
  ASSERT_TRUE(loop_->runUntil([&] { return slowDone; }, kHangGuard));
  EXPECT_EQ(view->image()->name, "bestLocationIcon");
}

}  // namespace
