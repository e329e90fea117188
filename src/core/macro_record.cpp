#include "core/macro_record.h"

#include <algorithm>

#include "core/text.h"

namespace tarvik {

namespace {
constexpr std::size_t kNameBytes = 2 * kMacroNameUnits;
constexpr std::size_t kHeaderBytes = kNameBytes + 4;
static_assert(kHeaderBytes + 4 * kEventSlots == kMacroRecordBytes);
}  // namespace

std::u16string macroNameUnits(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(truncateToUtf16Units(utf8, kMaxMacroNameLength));
    if (const auto zero = units.find(u'\0'); zero != std::u16string::npos) {
        units.resize(zero);
    }
    return units;
}

std::u16string_view MacroRecord::nameUnits() const {
    const auto end = std::find(name.begin(), name.end(), u'\0');
    return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

std::string MacroRecord::nameUtf8() const {
    return utf16ToUtf8(nameUnits());
}

void MacroRecord::setName(std::string_view utf8) {
    const std::u16string units = macroNameUnits(utf8);
    name.fill(u'\0');
    std::copy(units.begin(), units.end(), name.begin());
}

MacroRecord::Bytes MacroRecord::toBytes() const {
    Bytes bytes{};
    std::size_t at = 0;
    const auto put = [&](unsigned value) { bytes[at++] = static_cast<std::uint8_t>(value & 0xFF); };
    for (const char16_t unit : name) {
        put(unit);
        put(unit >> 8);
    }
    put(repeatEnabled);
    put(repeatCount);
    put(repeatCount >> 8);
    put(eventCount);
    for (std::size_t k = 0; k < kEventSlots; ++k) {
        put(events[k].code);
        put(events[k].action);
        put(delays[k]);
        put(delays[k] >> 8);
    }
    return bytes;
}

MacroRecord MacroRecord::fromBytes(const Bytes& bytes) {
    MacroRecord record;
    std::size_t at = 0;
    const auto take = [&] { return bytes[at++]; };
    const auto take16 = [&] {
        const unsigned low = take();
        return static_cast<std::uint16_t>(low | (take() << 8));
    };
    for (char16_t& unit : record.name) {
        unit = static_cast<char16_t>(take16());
    }
    record.repeatEnabled = take();
    record.repeatCount = take16();
    record.eventCount = take();
    for (std::size_t k = 0; k < kEventSlots; ++k) {
        record.events[k].code = take();
        record.events[k].action = take();
        record.delays[k] = take16();
    }
    return record;
}

}  // namespace tarvik
