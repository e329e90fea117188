// Writing configurations into a settings file the size of the shipped one.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "storage/configuration_store.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

std::string shippedLikeFile() {
    IniDocument doc;
    writeCurConfig(doc, 1);
    writeUiLanguage(doc, UiLanguage::English);
    for (int n = 1; n <= 6; ++n) {
        writeConfiguration(doc, configurationSection(n), DeviceSettings{});
    }
    for (int n = 2; n <= 5; ++n) {
        writeConfiguration(doc, factorySection(n, 0), DeviceSettings{});
    }
    writeConfiguration(doc, "CfgReset_EN5", DeviceSettings{});
    return doc.serialize();
}

// One configuration section written into the file: one atomic replacement.
void BM_WriteWholeConfiguration(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.path() / "config.ini";
    replaceFileAtomically(path, shippedLikeFile());
    ConfigurationStore store(path);
    store.load();
    for (auto _ : state) {
        store.state().settings.fireTime = (store.state().settings.fireTime + 8) % 300;
        benchmark::DoNotOptimize(store.storeCurrentConfiguration());
    }
}
BENCHMARK(BM_WriteWholeConfiguration)->Unit(benchmark::kMicrosecond);

// The same in memory only: parsing, editing and serialising, no disk.
void BM_WriteWholeConfigurationInMemory(benchmark::State& state) {
    const std::string text = shippedLikeFile();
    DeviceSettings settings;
    for (auto _ : state) {
        IniDocument doc = IniDocument::parse(text);
        settings.fireTime = (settings.fireTime + 8) % 300;
        writeConfiguration(doc, configurationSection(3), settings);
        benchmark::DoNotOptimize(doc.serialize());
    }
}
BENCHMARK(BM_WriteWholeConfigurationInMemory)->Unit(benchmark::kMicrosecond);

void BM_ReadConfiguration(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.path() / "config.ini";
    replaceFileAtomically(path, shippedLikeFile());
    ConfigurationStore store(path);
    store.load();
    int n = 1;
    for (auto _ : state) {
        store.select(n);
        n = n % 5 + 1;
    }
}
BENCHMARK(BM_ReadConfiguration)->Unit(benchmark::kMicrosecond);

// A settings file near the size limit with many sections: what a
// hand-edited or hostile file costs to parse, and to read every key of every
// configuration from.
std::string largeFile() {
    IniDocument doc;
    for (int n = 0; doc.serialize().size() < kMaxProfileFileBytes * 3 / 4; ++n) {
        for (int i = 0; i < 64; ++i) {
            writeConfiguration(doc, "Extra" + std::to_string(n * 64 + i), DeviceSettings{});
        }
    }
    return doc.serialize();
}

void BM_ParseLargeFile(benchmark::State& state) {
    const std::string text = largeFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(IniDocument::parse(text));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseLargeFile)->Unit(benchmark::kMillisecond);

void BM_ReadAllKeysOfALargeFile(benchmark::State& state) {
    const IniDocument large = IniDocument::parse(largeFile());
    for (auto _ : state) {
        for (int n = 1; n <= 6; ++n) {
            benchmark::DoNotOptimize(readConfiguration(large, configurationSection(n)));
        }
    }
}
BENCHMARK(BM_ReadAllKeysOfALargeFile)->Unit(benchmark::kMicrosecond);

void BM_FactoryReset(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.path() / "config.ini";
    replaceFileAtomically(path, shippedLikeFile());
    ConfigurationStore store(path);
    store.load();
    for (auto _ : state) {
        store.resetConfigurations();
    }
}
BENCHMARK(BM_FactoryReset)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvik
