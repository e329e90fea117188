// One macro: a name, repeat settings and up to 255 event slots, as the macro
// editor, the recorder, playback and the macro files see it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr int kMaxMacros = 12;
// The editor fills at most 254 of the 255 slots; the last one stays unused.
inline constexpr int kMaxEditorEvents = 254;
inline constexpr int kEventSlots = 255;
// The name field holds 20 UTF-16 units including the terminating zero unit.
inline constexpr std::size_t kMacroNameUnits = 20;
inline constexpr std::size_t kMaxMacroNameLength = kMacroNameUnits - 1;
// The byte form of a record, as the macro files store it.
inline constexpr std::size_t kMacroRecordBytes = 1064;

// Event codes above the virtual-key range name the mouse buttons.
inline constexpr std::uint8_t kLeftButtonCode = 240;
inline constexpr std::uint8_t kRightButtonCode = 241;
inline constexpr std::uint8_t kMiddleButtonCode = 242;

inline constexpr std::uint8_t kActionDown = 1;
inline constexpr std::uint8_t kActionUp = 2;
// The pause the editor gives a newly inserted event.
inline constexpr std::uint16_t kDefaultEventDelay = 30;

// One step of a macro: a key or mouse button going down or up, and the pause
// in milliseconds after it (also after the last event of a play).
struct MacroEvent {
    std::uint8_t code = 0;    // virtual-key code 1..239, or 240..242 for a mouse button
    std::uint8_t action = 0;  // 1 down, 2 up; other values are kept but not played
    std::uint16_t delay = 0;

    bool operator==(const MacroEvent&) const = default;
};

struct MacroRecord {
    // The code and action of one event slot; its delay is in `delays`.
    struct Slot {
        std::uint8_t code = 0;
        std::uint8_t action = 0;
        bool operator==(const Slot&) const = default;
    };
    using Bytes = std::array<std::uint8_t, kMacroRecordBytes>;

    std::array<char16_t, kMacroNameUnits> name{};  // zero-terminated UTF-16
    std::uint8_t repeatEnabled = 0;                // 0: play once
    std::uint16_t repeatCount = 0;                 // plays when repeat is on
    std::uint8_t eventCount = 0;                   // events 0..eventCount-1 are in use
    std::array<Slot, kEventSlots> events{};
    std::array<std::uint16_t, kEventSlots> delays{};

    // Slot k (0..254) as one event.
    MacroEvent event(int k) const {
        const Slot& slot = events.at(static_cast<std::size_t>(k));
        return {slot.code, slot.action, delays.at(static_cast<std::size_t>(k))};
    }
    void setEvent(int k, MacroEvent e) {
        events.at(static_cast<std::size_t>(k)) = {e.code, e.action};
        delays.at(static_cast<std::size_t>(k)) = e.delay;
    }

    // The name up to its terminating zero unit (all 20 units if none).
    std::u16string_view nameUnits() const;
    std::string nameUtf8() const;
    // Stores the name with its terminating zero unit and zeros after it. A
    // name longer than 19 units is cut to 19 (never splitting a character).
    void setName(std::string_view utf8);

    // The file's byte order: the 20 name units low byte first, repeatEnabled,
    // repeatCount low then high byte, eventCount, then for each of the 255
    // slots code, action, delay low byte, delay high byte.
    Bytes toBytes() const;
    static MacroRecord fromBytes(const Bytes& bytes);

    bool operator==(const MacroRecord&) const = default;
};

// The UTF-16 units a name is stored as: cut to 19 units without splitting a
// character, and at an embedded zero unit.
std::u16string macroNameUnits(std::string_view utf8);

}  // namespace tarvik
