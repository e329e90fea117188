#include "storage/ini_document.h"

#include "core/text.h"

namespace tarvik {

namespace {

std::string decodeUtf16(std::string_view bytes, bool littleEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(littleEndian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1));
    }
    return utf16ToUtf8(units);
}

void appendUtf16(std::string& out, std::string_view utf8, bool littleEndian) {
    for (const char16_t unit : utf8ToUtf16(utf8)) {
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>(unit >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string entryKey(std::string_view foldedSection, std::string_view key) {
    std::string joined;
    joined.reserve(foldedSection.size() + 1 + key.size());
    joined += foldedSection;
    joined += '\n';  // never part of a name: names lie within one line
    joined += asciiLowerCase(key);
    return joined;
}

}  // namespace

IniDocument::Line IniDocument::classify(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    const std::string_view t = line.text;
    std::size_t start = 0;
    while (start < t.size() && isBlank(t[start])) {
        ++start;
    }
    std::size_t end = t.size();
    while (end > start && isBlank(t[end - 1])) {
        --end;
    }
    if (start == end) {
        return line;
    }
    const auto offsetOf = [&](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - t.data());
    };
    if (t[start] == '[') {
        const std::size_t close = t.rfind(']', end - 1);
        if (close != std::string_view::npos && close > start) {
            const std::string_view name = trimBlanks(t.substr(start + 1, close - start - 1));
            line.kind = LineKind::Section;
            line.nameBegin = offsetOf(name);
            line.nameEnd = line.nameBegin + static_cast<std::uint32_t>(name.size());
            return line;
        }
        // Without a closing bracket the line is an ordinary key line.
    }
    const std::string_view body = t.substr(start, end - start);
    const std::size_t equals = body.find('=');
    const std::string_view name =
        trimBlanks(equals == std::string_view::npos ? body : body.substr(0, equals));
    line.kind = LineKind::Entry;
    line.nameBegin = offsetOf(name);
    line.nameEnd = line.nameBegin + static_cast<std::uint32_t>(name.size());
    if (equals != std::string_view::npos) {
        const std::string_view value = trimBlanks(body.substr(equals + 1));
        line.valueBegin = offsetOf(value);
        line.valueEnd = line.valueBegin + static_cast<std::uint32_t>(value.size());
    } else {
        line.valueBegin = line.valueEnd = line.nameEnd;
    }
    return line;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    std::string text;
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        doc.encoding_ = TextEncoding::Utf16LE;
        text = decodeUtf16(bytes.substr(2), true);
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        doc.encoding_ = TextEncoding::Utf16BE;
        text = decodeUtf16(bytes.substr(2), false);
    } else if (bytes.substr(0, 3) == kUtf8Bom) {
        doc.encoding_ = TextEncoding::Utf8WithBom;
        text = bytes.substr(3);
    } else {
        text = bytes;
    }

    const std::string_view all = text;
    bool newlineChosen = false;
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t lf = all.find('\n', pos);
        std::size_t contentEnd = lf == std::string_view::npos ? all.size() : lf;
        std::string ending;
        if (lf != std::string_view::npos) {
            ending = "\n";
            if (contentEnd > pos && all[contentEnd - 1] == '\r') {
                --contentEnd;
                ending = "\r\n";
            }
            if (!newlineChosen) {
                doc.newline_ = ending;  // new lines follow the file's own style
                newlineChosen = true;
            }
        }
        doc.lines_.push_back(classify(std::string(all.substr(pos, contentEnd - pos)), ending));
        pos = lf == std::string_view::npos ? all.size() : lf + 1;
    }
    doc.rebuildIndex();
    return doc;
}

void IniDocument::rebuildIndex() {
    sectionIndex_.clear();
    entryIndex_.clear();
    entryIndex_.reserve(lines_.size());
    // The first section of a name wins, so entries are indexed only while in it.
    std::string current;
    bool inFirstSection = false;
    std::pair<std::size_t, std::size_t>* open = nullptr;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Section) {
            if (open) {
                open->second = i;
                open = nullptr;
            }
            current = asciiLowerCase(line.name());
            const auto [at, inserted] = sectionIndex_.try_emplace(current, i, lines_.size());
            inFirstSection = inserted;
            if (inserted) {
                open = &at->second;
            }
        } else if (line.kind == LineKind::Entry && inFirstSection) {
            entryIndex_.try_emplace(entryKey(current, line.name()), i);
        }
    }
}

std::string IniDocument::serialize() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.ending;
    }
    switch (encoding_) {
        case TextEncoding::Utf8:
            return text;
        case TextEncoding::Utf8WithBom:
            return std::string(kUtf8Bom) + text;
        case TextEncoding::Utf16LE: {
            std::string out = "\xFF\xFE";
            appendUtf16(out, text, true);
            return out;
        }
        case TextEncoding::Utf16BE: {
            std::string out = "\xFE\xFF";
            appendUtf16(out, text, false);
            return out;
        }
    }
    return text;
}

std::optional<std::pair<std::size_t, std::size_t>> IniDocument::sectionRange(
    std::string_view section) const {
    const auto found = sectionIndex_.find(asciiLowerCase(section));
    if (found == sectionIndex_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::size_t> IniDocument::entryLine(std::pair<std::size_t, std::size_t> range,
                                                  std::string_view key) const {
    const auto found = entryIndex_.find(entryKey(asciiLowerCase(lines_[range.first].name()), key));
    if (found == entryIndex_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool IniDocument::hasSection(std::string_view section) const {
    return sectionRange(section).has_value();
}

std::optional<std::string_view> IniDocument::find(std::string_view section,
                                                  std::string_view key) const {
    const auto range = sectionRange(section);
    if (!range) {
        return std::nullopt;
    }
    const auto line = entryLine(*range, key);
    if (!line) {
        return std::nullopt;
    }
    return lines_[*line].value();
}

std::string IniDocument::read(std::string_view section, std::string_view key,
                              std::size_t bufferSize) const {
    const auto value = find(section, key);
    if (!value || bufferSize == 0) {
        return {};
    }
    return std::string(truncateToUtf16Units(*value, bufferSize - 1));
}

std::int32_t IniDocument::readInt(std::string_view section, std::string_view key,
                                  std::size_t bufferSize) const {
    return parseWinInt(read(section, key, bufferSize));
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> names;
    if (const auto range = sectionRange(section)) {
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            if (lines_[i].kind == LineKind::Entry) {
                names.emplace_back(lines_[i].name());
            }
        }
    }
    return names;
}

void IniDocument::insertLine(std::size_t position, std::string text) {
    // The line before the new one must end, or the two would run together.
    if (position > 0 && lines_[position - 1].ending.empty()) {
        lines_[position - 1].ending = newline_;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position),
                  classify(std::move(text), newline_));
    const Line& line = lines_[position];
    if (line.kind != LineKind::Entry) {
        rebuildIndex();  // a new section header ends the one before it
        return;
    }
    // Everything from `position` on moved down one line; a section whose
    // end was there now holds the new line.
    if (position + 1 < lines_.size()) {
        for (auto& [name, range] : sectionIndex_) {
            range.first += range.first >= position ? 1 : 0;
            range.second += range.second >= position ? 1 : 0;
        }
        for (auto& [name, at] : entryIndex_) {
            at += at >= position ? 1 : 0;
        }
    }
    std::size_t header = position;
    while (header > 0 && lines_[header - 1].kind != LineKind::Section) {
        --header;
    }
    if (header == 0) {
        return;  // before any section: read by none
    }
    --header;
    const std::string section = asciiLowerCase(lines_[header].name());
    const auto found = sectionIndex_.find(section);
    if (found == sectionIndex_.end() || found->second.first != header) {
        return;  // in a later section of a name already seen: never read
    }
    if (position + 1 == lines_.size()) {
        found->second.second = lines_.size();
    }
    const auto [at, inserted] = entryIndex_.try_emplace(entryKey(section, line.name()), position);
    if (!inserted && at->second > position) {
        at->second = position;
    }
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    const auto range = sectionRange(section);
    if (!range) {
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        insertLine(lines_.size(), std::string(key) + "=" + std::string(value));
        return;
    }
    if (const auto existing = entryLine(*range, key)) {
        Line& line = lines_[*existing];
        // Keep the key as the file spells it (and its indentation).
        line = classify(line.text.substr(0, line.nameEnd) + "=" + std::string(value),
                        std::move(line.ending));
        // A value can turn a line that opens with '[' into a section header.
        if (line.kind != LineKind::Entry) {
            rebuildIndex();
        }
        return;
    }
    // After the last non-blank line of the section, so that blank lines
    // separating it from the next section stay where they are.
    std::size_t position = range->second;
    while (position > range->first + 1 && lines_[position - 1].kind == LineKind::Other &&
           trimBlanks(lines_[position - 1].text).empty()) {
        --position;
    }
    insertLine(position, std::string(key) + "=" + std::string(value));
}

}  // namespace tarvik
