#include "core/macro_store.h"

#include <algorithm>

#include "core/text.h"

namespace tarvik {

namespace {

bool validSlot(int k) {
    return k >= 0 && k < kEventSlots;
}

// A record that no macro uses any more, or a new one: no events, repeat off.
void resetHeader(MacroRecord& record) {
    record.repeatEnabled = 0;
    record.repeatCount = 1;
    record.eventCount = 0;
}

}  // namespace

void MacroStore::deliver(const Notices& notices) const {
    MacroStoreObserver* observer = observer_.load();
    if (observer == nullptr) {
        return;
    }
    for (const Notice& notice : notices) {
        notice(*observer);
    }
}

std::int16_t MacroStore::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::int32_t MacroStore::currentMacro() const {
    std::lock_guard lock(mutex_);
    return currentMacro_;
}

std::optional<MacroRecord> MacroStore::record(int i) const {
    if (i < 0 || i >= kMaxMacros) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    return records_[static_cast<std::size_t>(i)];
}

std::vector<MacroRecord> MacroStore::macros() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.begin() + count_};
}

MacroStoreContents MacroStore::contents() const {
    std::lock_guard lock(mutex_);
    return {count_, currentMacro_, records_};
}

MacroSnapshot MacroStore::snapshot(int m) const {
    std::lock_guard lock(mutex_);
    MacroSnapshot copy{count_, std::nullopt};
    if (validMacro(m)) {
        copy.record = records_[static_cast<std::size_t>(m)];
    }
    return copy;
}

std::optional<MacroEvent> MacroStore::event(int m, int k) const {
    std::lock_guard lock(mutex_);
    if (!validMacro(m) || !validSlot(k)) {
        return std::nullopt;
    }
    return records_[static_cast<std::size_t>(m)].event(k);
}

namespace {
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// The last unit is the terminator. When that cuts a surrogate pair in two,
// the pair's first half goes too: a name never ends in half a character.
void cutName(std::array<char16_t, kMacroNameUnits>& name) {
    const std::size_t last = kMacroNameUnits - 1;
    if (isLowSurrogate(name[last]) && isHighSurrogate(name[last - 1])) {
        name[last - 1] = u'\0';
    }
    name[last] = u'\0';
}
}  // namespace

void MacroStore::loadFrom(std::span<const MacroRecord> records) {
    const std::size_t n = std::min<std::size_t>(records.size(), kMaxMacros);
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < n; ++i) {
        MacroRecord& record = records_[i];
        record = records[i];
        cutName(record.name);
        record.eventCount = std::min<std::uint8_t>(record.eventCount, kMaxEditorEvents);
    }
    count_ = static_cast<std::int16_t>(n);
    currentMacro_ = n > 0 ? static_cast<std::int32_t>(n) - 1 : 0;
    ++generation_;
}

void MacroStore::setRecording(bool recording) {
    std::lock_guard lock(mutex_);
    recording_ = recording;
}

bool MacroStore::recording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

bool MacroStore::setCurrentMacro(int m) {
    std::lock_guard lock(mutex_);
    if (!validMacro(m)) {
        return false;
    }
    currentMacro_ = m;
    return true;
}

int MacroStore::findLocked(std::u16string_view units) const {
    for (int i = 0; i < count_; ++i) {
        if (records_[static_cast<std::size_t>(i)].nameUnits() == units) {
            return i;
        }
    }
    return count_;
}

int MacroStore::findMacroByName(std::string_view name) const {
    const std::u16string units = macroNameUnits(name);
    std::lock_guard lock(mutex_);
    return findLocked(units);
}

std::optional<int> MacroStore::addMacro(std::string_view name) {
    const std::u16string units = macroNameUnits(name);
    Notices notices;
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        if (count_ >= kMaxMacros || units.empty()) {
            return std::nullopt;
        }
        index = findLocked(units);
        currentMacro_ = index;
        if (index == count_) {
            MacroRecord& record = records_[static_cast<std::size_t>(index)];
            record.setName(name);
            resetHeader(record);
            notices.push_back([](MacroStoreObserver& o) { o.eventListEmptied(); });
            notices.push_back(
                [row = record.nameUtf8()](MacroStoreObserver& o) { o.macroRowAppended(row); });
            ++count_;
        }
        notices.push_back([index](MacroStoreObserver& o) { o.macroRowSelected(index); });
    }
    deliver(notices);
    return index;
}

bool MacroStore::deleteMacro(int i) {
    Notices notices;
    {
        std::lock_guard lock(mutex_);
        if (recording_ || !validMacro(i)) {
            return false;
        }
        const auto at = records_.begin() + i;
        std::move(at + 1, records_.begin() + count_, at);
        const int remaining = count_ - 1;
        const int selected = i > 0 ? i - 1 : 0;
        currentMacro_ = selected;
        notices.push_back([i](MacroStoreObserver& o) { o.macroRowRemoved(i); });
        if (remaining > 0) {
            notices.push_back([selected](MacroStoreObserver& o) { o.macroRowSelected(selected); });
            notices.push_back([text = records_[static_cast<std::size_t>(selected)].nameUtf8()](
                                  MacroStoreObserver& o) { o.macroNameShown(text); });
        } else {
            notices.push_back([](MacroStoreObserver& o) {
                o.macroNameShown("");
                o.repeatCountShown("1");
                o.repeatCountEnabled(false);
            });
        }
        // The vacated slot keeps its name and event bytes.
        resetHeader(records_[static_cast<std::size_t>(remaining)]);
        count_ = static_cast<std::int16_t>(remaining);
        notices.push_back(
            [selected](MacroStoreObserver& o) { o.eventListRefreshRequested(selected); });
    }
    deliver(notices);
    return true;
}

bool MacroStore::insertEvent(int m, int k, std::uint8_t code, std::uint8_t action) {
    Notices notices;
    bool inserted = false;
    {
        std::lock_guard lock(mutex_);
        if (recording_ || !validMacro(m)) {
            return false;
        }
        MacroRecord& record = records_[static_cast<std::size_t>(m)];
        const int n = record.eventCount;
        if (n >= kMaxEditorEvents) {
            notices.push_back([](MacroStoreObserver& o) { o.overflowReported(); });
        } else if (k >= 0 && k <= n) {
            for (int j = n - 1; j >= k; --j) {
                record.setEvent(j + 1, record.event(j));
            }
            record.setEvent(k, {code, action, kDefaultEventDelay});
            record.eventCount = static_cast<std::uint8_t>(n + 1);
            notices.push_back([](MacroStoreObserver& o) { o.selectedRowMoved(+2); });
            inserted = true;
        }
    }
    deliver(notices);
    return inserted;
}

bool MacroStore::deleteEvent(int m, int k) {
    Notices notices;
    {
        std::lock_guard lock(mutex_);
        if (recording_ || !validMacro(m)) {
            return false;
        }
        MacroRecord& record = records_[static_cast<std::size_t>(m)];
        const int n = record.eventCount - 1;
        if (k < 0 || k > n) {
            return false;
        }
        for (int j = k; j < n; ++j) {
            record.setEvent(j, record.event(j + 1));
        }
        record.eventCount = static_cast<std::uint8_t>(n);
        notices.push_back([m](MacroStoreObserver& o) {
            o.selectedRowMoved(-2);
            o.eventListRefreshRequested(m);
        });
    }
    deliver(notices);
    return true;
}

bool MacroStore::setEventDelay(int m, int k, std::int32_t v) {
    std::lock_guard lock(mutex_);
    if (!validMacro(m) || !validSlot(k)) {
        return false;
    }
    const auto low = static_cast<std::uint8_t>(v % 256);
    const auto high = static_cast<std::uint8_t>(v / 256);
    records_[static_cast<std::size_t>(m)].delays[static_cast<std::size_t>(k)] =
        static_cast<std::uint16_t>(low | (high << 8));
    return true;
}

bool MacroStore::toggleRepeat() {
    Notices notices;
    {
        std::lock_guard lock(mutex_);
        if (!validMacro(currentMacro_)) {
            return false;
        }
        MacroRecord& record = records_[static_cast<std::size_t>(currentMacro_)];
        const bool enable = record.repeatEnabled == 0;
        record.repeatEnabled = enable ? 1 : 0;
        notices.push_back(
            [enable, text = enable ? formatInt(record.repeatCount) : "1"](MacroStoreObserver& o) {
                o.repeatCountShown(text);
                o.repeatCountEnabled(enable);
            });
    }
    deliver(notices);
    return true;
}

bool MacroStore::setRepeatCount(std::string_view text) {
    const std::int32_t typed = parseWinInt(text);
    const std::int32_t value = std::clamp<std::int32_t>(typed, 1, 65535);
    Notices notices;
    {
        std::lock_guard lock(mutex_);
        if (!validMacro(currentMacro_)) {
            return false;
        }
        records_[static_cast<std::size_t>(currentMacro_)].repeatCount =
            static_cast<std::uint16_t>(value);
        if (value != typed) {
            notices.push_back(
                [shown = formatInt(value)](MacroStoreObserver& o) { o.repeatCountShown(shown); });
        }
    }
    deliver(notices);
    return true;
}

bool MacroStore::prepareRecording(int i, std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        if (!validMacro(i)) {
            return false;
        }
        MacroRecord& record = records_[static_cast<std::size_t>(i)];
        record = MacroRecord{};
        record.setName(name);
        resetHeader(record);
        currentMacro_ = i;
    }
    deliver({[](MacroStoreObserver& o) {
        o.repeatCountShown("1");
        o.repeatCountEnabled(false);
        o.eventListEmptied();
    }});
    return true;
}

bool MacroStore::writeEvent(int m, int k, MacroEvent event) {
    std::lock_guard lock(mutex_);
    if (!validMacro(m) || !validSlot(k)) {
        return false;
    }
    records_[static_cast<std::size_t>(m)].setEvent(k, event);
    return true;
}

bool MacroStore::setEventCount(int m, int n) {
    std::lock_guard lock(mutex_);
    if (!validMacro(m) || n < 0 || n > kMaxEditorEvents) {
        return false;
    }
    records_[static_cast<std::size_t>(m)].eventCount = static_cast<std::uint8_t>(n);
    return true;
}

}  // namespace tarvik
