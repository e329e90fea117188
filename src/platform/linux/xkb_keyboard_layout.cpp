#include "platform/linux/xkb_keyboard_layout.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
// xcb's XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/key_table.h"

namespace tarvik {

namespace {

// xkbcommon numbers keys as the X server does: the evdev code plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;
constexpr std::size_t kEvdevCodes = 768;  // KEY_CNT
constexpr std::uint16_t kLeftShiftCode = 42;
constexpr std::uint16_t kRightAltCode = 100;
constexpr xkb_keysym_t kLevelThreeShiftSym = XKB_KEY_ISO_Level3_Shift;
// Debian's record of the console's and the X server's default layout.
constexpr const char* kSystemKeyboardFile = "/etc/default/keyboard";

template <typename T, void (*Free)(T*)>
struct XkbDeleter {
    void operator()(T* p) const { Free(p); }
};
using ContextPtr = std::unique_ptr<xkb_context, XkbDeleter<xkb_context, xkb_context_unref>>;
using KeymapPtr = std::unique_ptr<xkb_keymap, XkbDeleter<xkb_keymap, xkb_keymap_unref>>;
using StatePtr = std::unique_ptr<xkb_state, XkbDeleter<xkb_state, xkb_state_unref>>;

// Letters, digits and the VK_OEM_* keys: their meaning is a character, which
// the key table gives as the keysym of the key's first US level.
bool isCharacterKey(std::uint8_t virtualKey) {
    return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ||
           (virtualKey >= 186 && virtualKey <= 192) || (virtualKey >= 219 && virtualKey <= 222) ||
           virtualKey == 226;
}

bool isLetterOrDigit(std::uint8_t virtualKey) {
    return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
}

// The character virtual key a keysym types; upper-case letters name the
// letter's key as the lower-case ones do.
std::optional<std::uint8_t> characterKeyOfKeysym(xkb_keysym_t keysym) {
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) {
        return static_cast<std::uint8_t>(keysym);
    }
    const auto virtualKey = virtualKeyOfKeysym(keysym);
    if (virtualKey && isCharacterKey(*virtualKey)) {
        return virtualKey;
    }
    return std::nullopt;
}

// The tables of one keymap and group, computed when either changes, so that
// each key pressed or recorded is one look-up.
struct LayoutTables {
    std::array<std::optional<LayoutKey>, 256> keyOfVirtualKey{};
    std::array<std::uint8_t, kEvdevCodes> virtualKeyOfCode{};  // 0: none
    std::string groupName;
};

class KeymapReader {
  public:
    KeymapReader(xkb_keymap* keymap, xkb_layout_index_t group) : keymap_(keymap) {
        groups_ = xkb_keymap_num_layouts(keymap);
        group_ = groups_ == 0 ? 0 : group % groups_;
        minKey_ = xkb_keymap_min_keycode(keymap);
        maxKey_ = xkb_keymap_max_keycode(keymap);
        // The modifiers a level may ask for are the ones a key of ours can
        // hold: Shift, and the third level's key (AltGr) where the layout
        // has one.
        shiftMask_ = modifiersOfKey(kLeftShiftCode + kEvdevOffset);
    }

    LayoutTables tables() const {
        LayoutTables tables;
        const std::optional<xkb_layout_index_t> latin = firstLatinGroup();
        for (const KeyMapping& mapping : keyMappings()) {
            tables.keyOfVirtualKey[mapping.virtualKey] = keyOf(mapping, latin);
        }
        for (xkb_keycode_t key = minKey_; key <= maxKey_; ++key) {
            const std::uint16_t code = static_cast<std::uint16_t>(key - kEvdevOffset);
            if (key < kEvdevOffset || code >= kEvdevCodes) {
                continue;
            }
            std::optional<std::uint8_t> virtualKey = characterKeyOf(key, group_);
            if (!virtualKey && latin && *latin != group_) {
                virtualKey = characterKeyOf(key, *latin);
            }
            if (!virtualKey) {
                virtualKey = virtualKeyOfEvdevCode(code);
            }
            tables.virtualKeyOfCode[code] = virtualKey.value_or(0);
        }
        if (const char* name = xkb_keymap_layout_get_name(keymap_, group_)) {
            tables.groupName = name;
        }
        return tables;
    }

  private:
    std::optional<LayoutKey> keyOf(const KeyMapping& mapping,
                                   std::optional<xkb_layout_index_t> latin) const {
        if (!isCharacterKey(mapping.virtualKey) || mapping.keysym == 0) {
            if (mapping.evdevCode == 0) {
                return std::nullopt;
            }
            return LayoutKey{mapping.evdevCode};
        }
        if (auto key = findKey(mapping.keysym, group_, mapping.evdevCode)) {
            return key;
        }
        if (latin && *latin != group_) {
            if (auto key = findKey(mapping.keysym, *latin, mapping.evdevCode)) {
                return key;
            }
        }
        return LayoutKey{mapping.evdevCode};
    }

    xkb_layout_index_t groupOfKey(xkb_keycode_t key, xkb_layout_index_t group) const {
        const xkb_layout_index_t count = xkb_keymap_num_layouts_for_key(keymap_, key);
        return count == 0 ? 0 : group % count;  // a key with fewer groups wraps, as XKB does
    }

    bool keyGives(xkb_keycode_t key, xkb_layout_index_t group, xkb_level_index_t level,
                  xkb_keysym_t keysym) const {
        const xkb_keysym_t* syms = nullptr;
        const int count =
            xkb_keymap_key_get_syms_by_level(keymap_, key, groupOfKey(key, group), level, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == keysym) {
                return true;
            }
        }
        return false;
    }

    // The key giving `keysym` at its lowest reachable level; among equals the
    // key's US position, then the lowest key.
    std::optional<LayoutKey> findKey(xkb_keysym_t keysym, xkb_layout_index_t group,
                                     std::uint16_t usCode) const {
        const xkb_keycode_t levelThreeKey = keyGivingFirstLevel(kLevelThreeShiftSym, group);
        const xkb_mod_mask_t levelThreeMask =
            levelThreeKey == XKB_KEYCODE_INVALID ? 0 : modifiersOfKey(levelThreeKey);
        std::optional<LayoutKey> best;
        for (xkb_keycode_t key = minKey_; key <= maxKey_; ++key) {
            if (key < kEvdevOffset || key - kEvdevOffset >= kEvdevCodes) {
                continue;
            }
            const std::uint16_t code = static_cast<std::uint16_t>(key - kEvdevOffset);
            const xkb_layout_index_t keyGroup = groupOfKey(key, group);
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, key, keyGroup);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                if (best && level > best->level) {
                    break;
                }
                if (!keyGives(key, group, level, keysym)) {
                    continue;
                }
                const auto mask = reachableMask(key, keyGroup, level, levelThreeMask);
                if (!mask) {
                    continue;
                }
                if (!best || level < best->level || code == usCode) {
                    const bool levelThree = (*mask & levelThreeMask) != 0;
                    best = LayoutKey{
                        code, static_cast<std::uint8_t>(level), (*mask & shiftMask_) != 0,
                        static_cast<std::uint16_t>(levelThree ? levelThreeKey - kEvdevOffset : 0)};
                }
                break;
            }
        }
        return best;
    }

    // The fewest modifiers of Shift and the third level's that select the
    // level; nothing when it needs others (Lock alone, a fifth level).
    std::optional<xkb_mod_mask_t> reachableMask(xkb_keycode_t key, xkb_layout_index_t group,
                                                xkb_level_index_t level,
                                                xkb_mod_mask_t levelThreeMask) const {
        std::array<xkb_mod_mask_t, 16> masks{};
        const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap_, key, group, level,
                                                                    masks.data(), masks.size());
        std::optional<xkb_mod_mask_t> best;
        const xkb_mod_mask_t allowed = shiftMask_ | levelThreeMask;
        for (std::size_t i = 0; i < count; ++i) {
            if ((masks[i] & ~allowed) != 0) {
                continue;
            }
            if (!best || std::popcount(masks[i]) < std::popcount(*best)) {
                best = masks[i];
            }
        }
        return best;
    }

    xkb_keycode_t keyGivingFirstLevel(xkb_keysym_t keysym, xkb_layout_index_t group) const {
        // The right Alt key first: where it is AltGr, it is the one users press.
        if (keyGives(kRightAltCode + kEvdevOffset, group, 0, keysym)) {
            return kRightAltCode + kEvdevOffset;
        }
        for (xkb_keycode_t key = minKey_; key <= maxKey_; ++key) {
            if (key >= kEvdevOffset && key - kEvdevOffset < kEvdevCodes &&
                keyGives(key, group, 0, keysym)) {
                return key;
            }
        }
        return XKB_KEYCODE_INVALID;
    }

    // The modifiers a key sets while it is held.
    xkb_mod_mask_t modifiersOfKey(xkb_keycode_t key) const {
        const StatePtr state(xkb_state_new(keymap_));
        if (!state) {
            return 0;
        }
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
        return static_cast<xkb_mod_mask_t>(
            xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED));
    }

    // The first group whose keys type the letter a: the group desktop
    // shortcuts fall back on when the one in force is not Latin.
    std::optional<xkb_layout_index_t> firstLatinGroup() const {
        for (xkb_layout_index_t group = 0; group < groups_; ++group) {
            for (xkb_keycode_t key = minKey_; key <= maxKey_; ++key) {
                if (keyGives(key, group, 0, XKB_KEY_a)) {
                    return group;
                }
            }
        }
        return std::nullopt;
    }

    // The character key a key types at its first two levels, letters and
    // digits before punctuation (a French digit key types a punctuation mark
    // alone and its digit with Shift, and Windows names it by the digit).
    std::optional<std::uint8_t> characterKeyOf(xkb_keycode_t key, xkb_layout_index_t group) const {
        const xkb_layout_index_t keyGroup = groupOfKey(key, group);
        const xkb_level_index_t levels =
            std::min<xkb_level_index_t>(2, xkb_keymap_num_levels_for_key(keymap_, key, keyGroup));
        std::optional<std::uint8_t> punctuation;
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count =
                xkb_keymap_key_get_syms_by_level(keymap_, key, keyGroup, level, &syms);
            for (int i = 0; i < count; ++i) {
                const auto virtualKey = characterKeyOfKeysym(syms[i]);
                if (!virtualKey) {
                    continue;
                }
                if (isLetterOrDigit(*virtualKey)) {
                    return virtualKey;
                }
                if (!punctuation) {
                    punctuation = virtualKey;
                }
            }
        }
        return punctuation;
    }

    xkb_keymap* keymap_;
    xkb_layout_index_t groups_ = 0;
    xkb_layout_index_t group_ = 0;
    xkb_keycode_t minKey_ = 0;
    xkb_keycode_t maxKey_ = 0;
    xkb_mod_mask_t shiftMask_ = 0;
};

// The look-ups every source shares; the source keeps the tables current.
class TableKeyboardLayout : public KeyboardLayout {
  public:
    std::optional<LayoutKey> keyOf(std::uint8_t virtualKey) override {
        const std::lock_guard lock(mutex_);
        follow();
        return tables_.keyOfVirtualKey[virtualKey];
    }

    std::optional<std::uint8_t> virtualKeyOf(std::uint16_t evdevCode) override {
        const std::lock_guard lock(mutex_);
        follow();
        if (evdevCode >= kEvdevCodes || tables_.virtualKeyOfCode[evdevCode] == 0) {
            return std::nullopt;
        }
        return tables_.virtualKeyOfCode[evdevCode];
    }

    LayoutDescription describe() override {
        const std::lock_guard lock(mutex_);
        follow();
        return {tables_.groupName, source_, file_};
    }

  protected:
    TableKeyboardLayout(LayoutSource source, std::string file)
        : source_(source), file_(std::move(file)) {}

    // Called with the lock held before every look-up.
    virtual void follow() {}

    void load(xkb_keymap* keymap, xkb_layout_index_t group) {
        tables_ = KeymapReader(keymap, group).tables();
    }

  private:
    std::mutex mutex_;
    LayoutSource source_;
    std::string file_;
    LayoutTables tables_;
};

class NamedKeyboardLayout final : public TableKeyboardLayout {
  public:
    NamedKeyboardLayout(xkb_keymap* keymap, xkb_layout_index_t group, LayoutSource source,
                        std::string file)
        : TableKeyboardLayout(source, std::move(file)) {
        load(keymap, group);
    }
};

class X11KeyboardLayout final : public TableKeyboardLayout {
  public:
    X11KeyboardLayout(xcb_connection_t* connection, ContextPtr context, std::int32_t device,
                      std::uint8_t xkbEventBase)
        : TableKeyboardLayout(LayoutSource::XServer, {}),
          connection_(connection),
          context_(std::move(context)),
          device_(device),
          xkbEventBase_(xkbEventBase) {
        reloadKeymap();
    }
    ~X11KeyboardLayout() override { xcb_disconnect(connection_); }
    X11KeyboardLayout(const X11KeyboardLayout&) = delete;
    X11KeyboardLayout& operator=(const X11KeyboardLayout&) = delete;

    bool loaded() const { return keymap_ != nullptr && state_ != nullptr; }

  private:
    // The notices the server sent since the last look-up: a new keymap
    // (setxkbmap, a keyboard plugged in) or a group switch.
    void follow() override {
        bool keymapChanged = false;
        bool groupChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == xkbEventBase_) {
                const auto* any = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
                switch (any->xkbType) {
                    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
                    case XCB_XKB_MAP_NOTIFY:
                        keymapChanged = true;
                        break;
                    case XCB_XKB_STATE_NOTIFY: {
                        const auto* state =
                            reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                        if (state_) {
                            xkb_state_update_mask(
                                state_.get(), state->baseMods, state->latchedMods,
                                state->lockedMods,
                                static_cast<xkb_layout_index_t>(state->baseGroup),
                                static_cast<xkb_layout_index_t>(state->latchedGroup),
                                static_cast<xkb_layout_index_t>(state->lockedGroup));
                        }
                        groupChanged = true;
                        break;
                    }
                    default:
                        break;
                }
            }
            std::free(event);
        }
        if (keymapChanged) {
            reloadKeymap();
        } else if (groupChanged) {
            const xkb_layout_index_t group = activeGroup();
            if (group != group_) {
                group_ = group;
                load(keymap_.get(), group_);
            }
        }
    }

    void reloadKeymap() {
        KeymapPtr keymap(xkb_x11_keymap_new_from_device(context_.get(), connection_, device_,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
        StatePtr state(keymap ? xkb_x11_state_new_from_device(keymap.get(), connection_, device_)
                              : nullptr);
        if (!keymap || !state) {
            return;  // keep the last keymap the server gave
        }
        keymap_ = std::move(keymap);
        state_ = std::move(state);
        group_ = activeGroup();
        load(keymap_.get(), group_);
    }

    xkb_layout_index_t activeGroup() const {
        return xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    }

    xcb_connection_t* connection_;
    ContextPtr context_;
    std::int32_t device_;
    std::uint8_t xkbEventBase_;
    KeymapPtr keymap_;
    StatePtr state_;
    xkb_layout_index_t group_ = 0;
};

// The keymap a Wayland compositor hands every client with a keyboard
// (wl_keyboard.keymap), sent again when it changes. The group in force comes
// only to a client with the keyboard focus, which this one never has: the
// first group counts.
class WaylandKeyboardLayout final : public TableKeyboardLayout {
  public:
    WaylandKeyboardLayout(wl_display* display, ContextPtr context)
        : TableKeyboardLayout(LayoutSource::Compositor, {}),
          display_(display),
          context_(std::move(context)) {
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        // The seat, then its keyboard, then the keymap: a round trip each.
        for (int i = 0; i < 3 && !keymap_; ++i) {
            wl_display_roundtrip(display_);
        }
    }
    ~WaylandKeyboardLayout() override {
        if (keyboard_ != nullptr) {
            wl_keyboard_destroy(keyboard_);
        }
        if (seat_ != nullptr) {
            wl_seat_destroy(seat_);
        }
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }
    WaylandKeyboardLayout(const WaylandKeyboardLayout&) = delete;
    WaylandKeyboardLayout& operator=(const WaylandKeyboardLayout&) = delete;

    bool loaded() const { return keymap_ != nullptr; }

  private:
    // Reads what the compositor sent since the last look-up, without waiting.
    void follow() override {
        while (wl_display_prepare_read(display_) != 0) {
            wl_display_dispatch_pending(display_);
        }
        wl_display_flush(display_);
        pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
        if (::poll(&ready, 1, 0) > 0) {
            wl_display_read_events(display_);
        } else {
            wl_display_cancel_read(display_);
        }
        wl_display_dispatch_pending(display_);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<WaylandKeyboardLayout*>(data);
        if (self->seat_ == nullptr && std::string_view(interface) == wl_seat_interface.name) {
            self->seat_ = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
            wl_seat_add_listener(self->seat_, &kSeatListener, self);
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* self = static_cast<WaylandKeyboardLayout*>(data);
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->keyboard_ == nullptr) {
            self->keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}

    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                       std::uint32_t size) {
        auto* self = static_cast<WaylandKeyboardLayout*>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                KeymapPtr keymap(xkb_keymap_new_from_buffer(
                    self->context_.get(), static_cast<const char*>(text),
                    ::strnlen(static_cast<const char*>(text), size), XKB_KEYMAP_FORMAT_TEXT_V1,
                    XKB_KEYMAP_COMPILE_NO_FLAGS));
                ::munmap(text, size);
                if (keymap) {
                    self->keymap_ = std::move(keymap);
                    self->load(self->keymap_.get(), self->group_);
                }
            }
        }
        ::close(fd);
    }
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t group) {
        auto* self = static_cast<WaylandKeyboardLayout*>(data);
        if (group != self->group_ && self->keymap_) {
            self->group_ = group;
            self->load(self->keymap_.get(), self->group_);
        }
    }
    static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    static constexpr wl_registry_listener kRegistryListener{global, globalRemove};
    static constexpr wl_seat_listener kSeatListener{capabilities, seatName};
    static constexpr wl_keyboard_listener kKeyboardListener{keymap, enter,     leave,
                                                            key,    modifiers, repeatInfo};

    wl_display* display_;
    ContextPtr context_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    KeymapPtr keymap_;
    xkb_layout_index_t group_ = 0;
};

std::string trimmedValue(std::string value) {
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    value = value.substr(first, last - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

const char* nameOrNull(const std::string& name) {
    return name.empty() ? nullptr : name.c_str();
}

}  // namespace

KeymapNames parseKeyboardFile(std::string_view text) {
    KeymapNames names;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.starts_with('#')) {
            continue;
        }
        const std::string key = trimmedValue(line.substr(0, equals));
        const std::string value = trimmedValue(line.substr(equals + 1));
        if (key == "XKBMODEL") {
            names.model = value;
        } else if (key == "XKBLAYOUT") {
            names.layout = value;
        } else if (key == "XKBVARIANT") {
            names.variant = value;
        } else if (key == "XKBOPTIONS") {
            names.options = value;
        }
    }
    return names;
}

KeymapNames systemKeymapNames(const std::string& keyboardFile, LayoutSource& source) {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value == nullptr ? "" : value);
    };
    KeymapNames names{variable("XKB_DEFAULT_RULES"), variable("XKB_DEFAULT_MODEL"),
                      variable("XKB_DEFAULT_LAYOUT"), variable("XKB_DEFAULT_VARIANT"),
                      variable("XKB_DEFAULT_OPTIONS")};
    if (names != KeymapNames{}) {
        source = LayoutSource::Environment;
        return names;
    }
    std::ifstream file(keyboardFile);
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        names = parseKeyboardFile(text.str());
        if (!names.layout.empty()) {
            source = LayoutSource::SystemFile;
            return names;
        }
    }
    source = LayoutSource::Default;
    return {};
}

std::unique_ptr<KeyboardLayout> makeNamedKeyboardLayout(const KeymapNames& names,
                                                        LayoutSource source, unsigned activeGroup,
                                                        std::string& error, std::string file) {
    // The names are what the caller says, never what the environment adds.
    const ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) {
        error = "libxkbcommon cannot start";
        return nullptr;
    }
    const xkb_rule_names rules{nameOrNull(names.rules), nameOrNull(names.model),
                               nameOrNull(names.layout), nameOrNull(names.variant),
                               nameOrNull(names.options)};
    const KeymapPtr keymap(
        xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        error = "the keyboard layout \"" + names.layout + "\" (variant \"" + names.variant +
                "\") cannot be compiled";
        return nullptr;
    }
    return std::make_unique<NamedKeyboardLayout>(keymap.get(), activeGroup, source,
                                                 std::move(file));
}

std::unique_ptr<KeyboardLayout> makeX11KeyboardLayout(const std::string& displayName,
                                                      std::string& error) {
    xcb_connection_t* connection =
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        error = "no X display can be opened";
        return nullptr;
    }
    std::uint8_t eventBase = 0;
    if (xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr) == 0) {
        xcb_disconnect(connection);
        error = "the X display has no XKB extension";
        return nullptr;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context) {
        xcb_disconnect(connection);
        error = "the X display names no core keyboard";
        return nullptr;
    }
    // A new keymap and group switches come as notices on this connection.
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t mapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    constexpr std::uint16_t stateParts =
        XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
        XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
        XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    xcb_discard_reply(connection, xcb_xkb_select_events_aux_checked(
                                      connection, static_cast<xcb_xkb_device_spec_t>(device),
                                      events, 0, 0, mapParts, mapParts, &details)
                                      .sequence);
    auto layout =
        std::make_unique<X11KeyboardLayout>(connection, std::move(context), device, eventBase);
    if (!layout->loaded()) {
        error = "the X server's keymap cannot be read";
        return nullptr;
    }
    return layout;
}

std::unique_ptr<KeyboardLayout> makeWaylandKeyboardLayout(const std::string& displayName,
                                                          std::string& error) {
    wl_display* display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        error = "no Wayland compositor can be reached";
        return nullptr;
    }
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) {
        wl_display_disconnect(display);
        error = "libxkbcommon cannot start";
        return nullptr;
    }
    auto layout = std::make_unique<WaylandKeyboardLayout>(display, std::move(context));
    if (!layout->loaded()) {
        error = "the Wayland compositor gave no keymap";
        return nullptr;
    }
    return layout;
}

std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout() {
    std::string error;
    // In a Wayland session the compositor's keymap is the one in force (an
    // Xwayland server only copies it).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        if (auto layout = makeWaylandKeyboardLayout({}, error)) {
            return layout;
        }
    }
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        if (auto layout = makeX11KeyboardLayout({}, error)) {
            return layout;
        }
    }
    LayoutSource source = LayoutSource::Default;
    const KeymapNames names = systemKeymapNames(kSystemKeyboardFile, source);
    if (auto layout = makeNamedKeyboardLayout(names, source, 0, error,
                                              source == LayoutSource::SystemFile
                                                  ? std::string(kSystemKeyboardFile)
                                                  : std::string())) {
        return layout;
    }
    // Names that do not compile (a typing error in a variable): US.
    return makeNamedKeyboardLayout({}, LayoutSource::Default, 0, error);
}

}  // namespace tarvik
