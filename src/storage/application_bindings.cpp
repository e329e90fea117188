#include "storage/application_bindings.h"

#include <algorithm>

#include "core/device_settings.h"
#include "core/text.h"

namespace tarvik {

namespace {

constexpr std::string_view kSection = "Applications";
constexpr std::string_view kProgramKey = "Program";
constexpr std::string_view kConfigurationKey = "Configuration";
// Longer than any executable or class name; keeps a file of garbage from
// growing into the window's list.
constexpr std::size_t kMaxBindings = 1000;

bool validConfiguration(int n) {
    return n >= 1 && n <= kConfigurationCount;
}

}  // namespace

bool sameProgramName(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? equalsIgnoreCase(a, b) : a == b;
}

std::optional<std::string> programNameOf(std::string_view text) {
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    text = trimBlanks(text);
    if (const auto slash = text.find_last_of("/\\"); slash != std::string_view::npos) {
        text = trimBlanks(text.substr(slash + 1));
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

const ApplicationBinding* ApplicationBindings::byName(std::string_view program) const {
    const auto found = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& binding) {
        return sameProgramName(binding.program, program, kProgramNamesIgnoreCase);
    });
    return found == bindings_.end() ? nullptr : &*found;
}

const ApplicationBinding* ApplicationBindings::find(std::string_view executable,
                                                    std::string_view windowClass) const {
    if (!executable.empty()) {
        if (const ApplicationBinding* binding = byName(executable)) {
            return binding;
        }
    }
    if (windowClass.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& binding) {
        return sameProgramName(binding.program, windowClass, true);
    });
    return found == bindings_.end() ? nullptr : &*found;
}

bool ApplicationBindings::add(const std::string& program, int configuration) {
    if (!validConfiguration(configuration) || program.empty()) {
        return false;
    }
    const auto existing =
        std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& binding) {
            return sameProgramName(binding.program, program, kProgramNamesIgnoreCase);
        });
    if (existing != bindings_.end()) {
        *existing = {program, configuration};
        return true;
    }
    bindings_.push_back({program, configuration});
    return true;
}

bool ApplicationBindings::remove(std::string_view program) {
    const auto removed = std::erase_if(bindings_, [&](const auto& binding) {
        return sameProgramName(binding.program, program, kProgramNamesIgnoreCase);
    });
    return removed > 0;
}

FileState ApplicationBindings::load(const std::filesystem::path& file) {
    bindings_.clear();
    const IniLoadResult loaded = loadIniFileChecked(file);
    if (loaded.state != FileState::Loaded) {
        return loaded.state;
    }
    const IniDocument& doc = loaded.document;
    // Every numbered pair in file order, whatever gaps the numbers have.
    for (const std::string& key : doc.keys(kSection)) {
        if (bindings_.size() >= kMaxBindings || key.size() <= kProgramKey.size() ||
            !equalsIgnoreCase(std::string_view(key).substr(0, kProgramKey.size()), kProgramKey)) {
            continue;
        }
        const std::string number = key.substr(kProgramKey.size());
        const auto n = parseWholeNumber(number);
        if (!n) {
            continue;
        }
        const auto name = doc.find(kSection, key);
        const auto configuration =
            parseWholeNumber(doc.find(kSection, std::string(kConfigurationKey) + number)
                                 .value_or(std::string_view()));
        const auto program = programNameOf(name.value_or(std::string_view()));
        if (!program || !configuration || !validConfiguration(*configuration) || byName(*program)) {
            continue;
        }
        bindings_.push_back({*program, *configuration});
    }
    return FileState::Loaded;
}

bool ApplicationBindings::save(const std::filesystem::path& file) const {
    // An empty section still says what the file is for.
    IniDocument doc = IniDocument::parse("[" + std::string(kSection) + "]\r\n");
    int n = 0;
    for (const ApplicationBinding& binding : bindings_) {
        const std::string number = formatInt(++n);
        doc.write(kSection, std::string(kProgramKey) + number, binding.program);
        doc.write(kSection, std::string(kConfigurationKey) + number,
                  formatInt(binding.configuration));
    }
    return saveIniFile(file, doc);
}

}  // namespace tarvik
