// Opening the server list screen until its first screen of cells is laid out (flags from the
// image cache, as on any opening after the first), against the toolkit's own cost: a collection
// view of the same number of the same cells, made from the same interface file with no data.
// The goal is at most 1.5 times the toolkit's figure at 1,000 servers, and an opening that costs
// about the same at 10,000 servers as at 100: only the rows on screen get cells.
#include <benchmark/benchmark.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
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

// Flags are per country: the servers share a few dozen images.
constexpr int kFlags = 40;

std::string flagURL(int server) {
  return "https://127.0.0.1:1/flags/" + std::to_string(server % kFlags) + ".png";
}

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
void fillServerList(int servers) {
  const auto png = flagPng();
  (void)foundation::fs::createDirectories(sdk::RemoteImageLoader::diskCacheDirectory(), 0700);
  for (int i = 0; i < kFlags; ++i)
    (void)foundation::fs::writeAtomically(sdk::RemoteImageLoader::diskPath(flagURL(i)), png, 0600);
  auto& list = velquor::serverList();
  list.clear();
  for (int i = 0; i < servers; ++i) {
    const std::string name = "Server " + std::to_string(i);
    auto record = std::make_shared<velquor::ServerListModel>(
        std::nullopt, name, std::nullopt, std::nullopt, false, flagURL(i), std::nullopt,
        std::nullopt, std::nullopt);
    record->pingState = 10 + i % 200;
    list.push_back(record);
  }
}

// What the list shows is the servers' rows: every visible row of "All Servers" names its server,
// and at least one does. Nothing when so, else what is wrong.
const char* rowsMissing(ui::CollectionView& view) {
  const auto& servers = velquor::serverList();
  int shown = 0;
  for (const auto& path : view.indexPathsForVisibleItems()) {
    if (path.section != 2 || path.item == 0) continue;
    auto cell = std::dynamic_pointer_cast<velquor::ServerViewCell>(view.cellForItemAt(path));
    auto label = cell ? cell->serverLabel.lock() : nullptr;
    const auto& name = servers.at(static_cast<std::size_t>(path.item - 1))->_serverCountryName;
    if (!label || !name || label->text().value_or("").rfind(*name + " - ", 0) != 0)
      return "a row does not show its server";
    ++shown;
  }
  return shown > 0 ? nullptr : "no server row is shown";
}

void BM_OpenServerList(benchmark::State& state) {
  vbench::MainScreenApp app;
  fillServerList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto list = velquor::ServerListVC::presentFrom(*app.screen, nullptr);
    app.device.advance(0);  // the presentation puts the screen in the window
    auto view = list ? list->collectionview.lock() : nullptr;
    if (!view || app.screen->presentedViewController() != list) {
      state.SkipWithError(!list   ? "no screen"
                          : !view ? "no list view"
                                  : "the screen was not presented");
      break;
    }
    view->layoutIfNeeded();
    state.PauseTiming();
    if (const char* missing = rowsMissing(*view)) {
      state.SkipWithError(missing);
      break;
    }
    app.device.advance(1);  // the presentation's animation ends
    app.screen->dismiss(false);
    app.device.advance(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenServerList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The toolkit alone: the same cells, dequeued and laid out, with nothing in them.
class BlankCells : public ui::CollectionViewDataSource {
 public:
  explicit BlankCells(int items) : items_(items) {}
  int numberOfItemsInSection(ui::CollectionView&, int) override { return items_; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override {
    return view.dequeueReusableCell("standartCell", path);
  }

 private:
  int items_;
};

void BM_BlankCells(benchmark::State& state) {
  vbench::MainScreenApp app;
  auto source = std::make_shared<BlankCells>(static_cast<int>(state.range(0)) + 4);
  for (auto _ : state) {
    auto window = std::make_shared<ui::Window>();
    auto view = std::make_shared<ui::CollectionView>(window->bounds());
    view->registerNib("ServerViewCell", "standartCell");
    view->setDataSource(source);
    window->addSubview(view);
    view->layoutIfNeeded();
    if (view->visibleCells().empty()) return state.SkipWithError("no cell is shown");
  }
}
BENCHMARK(BM_BlankCells)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

VBENCH_MAIN()
