#include "storage/ini_document.h"

#include <algorithm>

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

// A value between a matching pair of single or double quotes is read without
// them, as the profile functions read it; a lone or unmatched quote stays.
std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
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
    std::pair<std::size_t, std::size_t>* open = nullptr;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Section) {
            if (open) {
                open->second = i;
            }
            open = nullptr;
            // Only the first section of a name is ever read.
            if (!indexedSection(line.name())) {
                open = &sectionIndex_
                            .emplace(hashIgnoreCase(line.name()), std::pair{i, lines_.size()})
                            ->second;
            }
        } else if (line.kind == LineKind::Entry) {
            entryIndex_.emplace_back(hashIgnoreCase(line.name()), i);
        }
    }
    std::sort(entryIndex_.begin(), entryIndex_.end());
}

const std::pair<std::size_t, std::size_t>* IniDocument::indexedSection(
    std::string_view name) const {
    const auto [first, last] = sectionIndex_.equal_range(hashIgnoreCase(name));
    for (auto at = first; at != last; ++at) {
        if (equalsIgnoreCase(lines_[at->second.first].name(), name)) {
            return &at->second;
        }
    }
    return nullptr;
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
    if (const auto* range = indexedSection(section)) {
        return *range;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::entryLine(std::pair<std::size_t, std::size_t> range,
                                                  std::string_view key) const {
    const std::uint64_t hash = hashIgnoreCase(key);
    for (auto at =
             std::lower_bound(entryIndex_.begin(), entryIndex_.end(), std::pair{hash, range.first});
         at != entryIndex_.end() && at->first == hash && at->second < range.second; ++at) {
        if (equalsIgnoreCase(lines_[at->second].name(), key)) {
            return at->second;
        }
    }
    return std::nullopt;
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
    return std::string(truncateToUtf16Units(withoutQuotes(*value), bufferSize - 1));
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
    for (auto& [hash, range] : sectionIndex_) {
        range.first += range.first >= position ? 1 : 0;
        range.second += range.second >= position ? 1 : 0;
    }
    for (auto& [hash, at] : entryIndex_) {
        at += at >= position ? 1 : 0;
    }
    const std::pair entry{hashIgnoreCase(line.name()), position};
    entryIndex_.insert(std::lower_bound(entryIndex_.begin(), entryIndex_.end(), entry), entry);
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
