// Loading and saving a full macro file (twelve macros of 254 events), and
// the text form of one record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "core/macro_codec.h"
#include "core/macro_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

MacroRecord fullMacro(int index) {
    MacroRecord record;
    record.setName("Macro " + std::to_string(index));
    record.repeatEnabled = 1;
    record.repeatCount = 3;
    for (int k = 0; k < kMaxEditorEvents; ++k) {
        record.setEvent(
            k, {static_cast<std::uint8_t>('A' + k % 26), k % 2 == 0 ? kActionDown : kActionUp,
                static_cast<std::uint16_t>(30 + 7 * k)});
    }
    record.eventCount = kMaxEditorEvents;
    return record;
}

std::vector<MacroRecord> fullStore() {
    std::vector<MacroRecord> macros;
    for (int i = 0; i < kMaxMacros; ++i) {
        macros.push_back(fullMacro(i));
    }
    return macros;
}

void BM_LoadFullMacroFile(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.path() / "Macro_EN.dat";
    replaceFileAtomically(path, newMacroFileBytes(fullStore()));
    MacroStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadMacroFile(store, path));
    }
}
BENCHMARK(BM_LoadFullMacroFile)->Unit(benchmark::kMicrosecond);

// One atomic replacement of an existing full file.
void BM_SaveFullMacroFile(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.path() / "Macro_EN.dat";
    const auto macros = fullStore();
    replaceFileAtomically(path, newMacroFileBytes(macros));
    MacroStore store;
    store.loadFrom(macros);
    for (auto _ : state) {
        benchmark::DoNotOptimize(saveMacroFile(store, path));
    }
}
BENCHMARK(BM_SaveFullMacroFile)->Unit(benchmark::kMicrosecond);

// The file's share without the disk: parse and read, or edit and serialise.
void BM_ReadFullMacroFileInMemory(benchmark::State& state) {
    const std::string bytes = newMacroFileBytes(fullStore());
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMacros(IniDocument::parse(bytes)));
    }
}
BENCHMARK(BM_ReadFullMacroFileInMemory)->Unit(benchmark::kMicrosecond);

void BM_WriteFullMacroFileInMemory(benchmark::State& state) {
    const auto macros = fullStore();
    const std::string bytes = newMacroFileBytes(macros);
    for (auto _ : state) {
        IniDocument document = IniDocument::parse(bytes);
        writeMacros(document, macros);
        benchmark::DoNotOptimize(document.serialize());
    }
}
BENCHMARK(BM_WriteFullMacroFileInMemory)->Unit(benchmark::kMicrosecond);

void BM_EncodeRecord(benchmark::State& state) {
    const MacroRecord record = fullMacro(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeMacroRecord(record));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMacroRecordTextLength));
}
BENCHMARK(BM_EncodeRecord);

void BM_DecodeRecord(benchmark::State& state) {
    const std::string text = encodeMacroRecord(fullMacro(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeMacroRecord(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMacroRecordTextLength));
}
BENCHMARK(BM_DecodeRecord);

}  // namespace
}  // namespace tarvik
