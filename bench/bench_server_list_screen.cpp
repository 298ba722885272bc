// Opening the server list screen with 1,000 servers until its first screen of cells is laid out
// (flags from the image cache, as on any opening after the first), against the toolkit's own
// cost: a collection view of the same number of the same cells, made from the same interface
// file with no data. The goal is at most twice the toolkit's figure.
#include <benchmark/benchmark.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "MainScreenApp.h"
#include "core/ServerListState.h"
#include "foundation/FileSystem.h"
#include "screens/QuickAccessCollectionViewCell.h"
#include "screens/QuickAccessHeaderCollectionViewCell.h"
#include "screens/ServerListVC.h"
#include "screens/ServerViewCell.h"
#include "sdk/RemoteImageLoader.h"
#include "uikit/CollectionView.h"

namespace {

constexpr int kServers = 1000;

foundation::Data flagPng() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 48;
  image.height = 32;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(48 * 32 * 3, 0x80);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  foundation::Data bytes(size);
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  return bytes;
}

// Servers whose flags are already in the caches folder, as after an earlier opening.
void fillServerList() {
  const auto png = flagPng();
  foundation::fs::createDirectories(sdk::RemoteImageLoader::diskCacheDirectory(), 0700);
  auto& list = velquor::serverList();
  list.clear();
  for (int i = 0; i < kServers; ++i) {
    const std::string name = "Server " + std::to_string(i);
    const std::string flag = "https://127.0.0.1:1/flags/" + std::to_string(i) + ".png";
    foundation::fs::writeAtomically(sdk::RemoteImageLoader::diskPath(flag), png, 0600);
    auto record = std::make_shared<velquor::ServerListModel>(
        std::nullopt, name, std::nullopt, std::nullopt, false, flag, std::nullopt, std::nullopt,
        std::nullopt);
    record->pingState = 10 + i % 200;
    list.push_back(record);
  }
}

void BM_OpenServerList(benchmark::State& state) {
  vbench::MainScreenApp app;
  fillServerList();
  for (auto _ : state) {
    auto list = velquor::ServerListVC::presentFrom(*app.screen, nullptr);
    app.device.advance(0);  // the presentation puts the screen in the window
    auto view = list ? list->collectionview.lock() : nullptr;
    if (!view) {
      state.SkipWithError(!list                  ? "no screen"
                          : list->isViewLoaded() ? "no list view"
                                                 : "not loaded");
      break;
    }
    view->layoutIfNeeded();
    if (view->visibleCells().size() != kServers + 4) state.SkipWithError("cells missing");
    state.PauseTiming();
    app.device.advance(1);  // the presentation's animation ends
    app.screen->dismiss(false);
    app.device.advance(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenServerList)->Unit(benchmark::kMillisecond);

// The toolkit alone: the same cells, dequeued and laid out, with nothing in them.
class BlankCells : public ui::CollectionViewDataSource {
 public:
  int numberOfItemsInSection(ui::CollectionView&, int) override { return kServers + 4; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override {
    return view.dequeueReusableCell("standartCell", path);
  }
};

void BM_BlankCells(benchmark::State& state) {
  vbench::MainScreenApp app;
  auto source = std::make_shared<BlankCells>();
  for (auto _ : state) {
    auto window = std::make_shared<ui::Window>();
    auto view = std::make_shared<ui::CollectionView>(window->bounds());
    view->registerNib("ServerViewCell", "standartCell");
    view->setDataSource(source);
    window->addSubview(view);
    view->layoutIfNeeded();
    if (view->visibleCells().size() != kServers + 4) state.SkipWithError("cells missing");
  }
}
BENCHMARK(BM_BlankCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
