// What pressing a key by the keyboard layout costs on the uinput path, next
// to the US positions of the key table: one stroke of a macro, from virtual
// key to evdev events (the device write itself is left out).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/linux/layout_key_presser.h"
#include "platform/linux/xkb_keyboard_layout.h"

namespace tarvik {
namespace {

// A macro's worth of strokes: letters, a digit that needs Shift in French,
// Ctrl.
constexpr std::uint8_t kKeys[] = {'A', 'Z', '1', 17, 'C', 'M'};

void pressAll(benchmark::State& state, KeyboardLayout* layout) {
    std::uint64_t events = 0;
    LayoutKeyPresser presser(layout, [&](std::uint16_t, int) { ++events; });
    for (auto _ : state) {
        for (const std::uint8_t key : kKeys) {
            presser.key({key, 0, false, false});
            presser.key({key, 0, true, false});
        }
    }
    benchmark::DoNotOptimize(events);
    // Seconds per stroke (the inverse of a rate of strokes).
    state.counters["per_stroke"] =
        benchmark::Counter(static_cast<double>(state.iterations() * std::size(kKeys) * 2),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StrokeByKeyTable(benchmark::State& state) {
    pressAll(state, nullptr);
}
BENCHMARK(BM_StrokeByKeyTable);

void BM_StrokeByFrenchLayout(benchmark::State& state) {
    KeymapNames names;
    names.layout = "fr";
    std::string error;
    const auto layout = makeNamedKeyboardLayout(names, LayoutSource::Environment, 0, error);
    if (!layout) {
        state.SkipWithError(error.c_str());
        return;
    }
    pressAll(state, layout.get());
}
BENCHMARK(BM_StrokeByFrenchLayout);

}  // namespace
}  // namespace tarvik
