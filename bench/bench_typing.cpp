// One keystroke in the main screen's third address field (it takes any length), typed at the end
// of a text already that long: the field's edit, the screen's delegate question, the editing-
// changed handler that copies the text into the manual entry, and the change notification.
// The figure should not grow with the text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchMain.h"
#include "MainScreenApp.h"
#include "testing/TestDevice.h"
#include "uikit/Driver.h"
#include "uikit/Window.h"

namespace {

struct App : vbench::MainScreenApp {
  std::shared_ptr<ui::TextField> field() { return screen->dnsV6FirstTextField; }
};

// A character typed at the end and deleted again, so the length stays put.
// Each keystroke is checked: a refused one (something covers the field) fails the bench.
void keystrokes(benchmark::State& state, const std::shared_ptr<ui::TextField>& field) {
  if (auto typed = ui::Driver::type(field, "7"); !typed)
    return state.SkipWithError(("the field takes no typing: " + typed.refusal).c_str());
  const std::string text(static_cast<std::size_t>(state.range(0)), '7');
  field->setText(text);
  for (auto _ : state) {
    if (!ui::Driver::type(field, "8")) return state.SkipWithError("a keystroke was refused");
    field->replaceCharacters({field->textLength() - 1, 1}, "");
  }
  if (field->text() != text) state.SkipWithError("the text is not what was typed");
  state.counters["per_keystroke"] = benchmark::Counter(
      2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KeystrokeAtTextLength(benchmark::State& state) {
  App app;
  keystrokes(state, app.field());
}
BENCHMARK(BM_KeystrokeAtTextLength)->Arg(100)->Arg(1000)->Arg(5000);

// The toolkit's part alone: a field with no delegate and no handlers.
void BM_PlainFieldKeystrokeAtTextLength(benchmark::State& state) {
  vtest::TestDevice device;
  auto window = std::make_shared<ui::Window>();
  auto field = std::make_shared<ui::TextField>();
  window->addSubview(field);
  window->makeKeyAndVisible();
  keystrokes(state, field);
}
BENCHMARK(BM_PlainFieldKeystrokeAtTextLength)->Arg(100)->Arg(1000)->Arg(5000);

// The whole text typed from empty, one character at a time, as a person would.
void BM_TypeWholeText(benchmark::State& state) {
  App app;
  auto field = app.field();
  const std::string text(static_cast<std::size_t>(state.range(0)), '7');
  for (auto _ : state) {
    field->setText("");
    if (!ui::Driver::type(field, text)) return state.SkipWithError("the typing was refused");
  }
  if (field->text() != text) state.SkipWithError("the text is not what was typed");
}
BENCHMARK(BM_TypeWholeText)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

VBENCH_MAIN()
