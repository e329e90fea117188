// A profile (INI) file held in memory with the reading and writing rules of
// the Windows profile functions, while keeping every line that an edit does
// not touch exactly as it was (text, order, line ending, encoding).
//
// Rules:
//  - "[name]" starts a section; "key=value" belongs to the section above.
//  - Section and key names match without regard to case; blank space around
//    names and values is not part of them.
//  - The first section with a name and the first key in it win.
//  - A read takes off a pair of matching quotes around the value ("41" or
//    '41' reads 41) and yields at most bufferSize - 1 UTF-16 units of what
//    is left ("" when missing).
//  - A write replaces the value in the key's line, or appends the key at the
//    end of its section, or appends the section at the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

enum class TextEncoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE };

class IniDocument {
  public:
    // An empty document; new files are UTF-8 with CRLF line endings, so
    // that the same file reads the same on Windows and Linux.
    IniDocument() = default;

    // Decodes UTF-8 (with or without BOM) and UTF-16 with BOM.
    static IniDocument parse(std::string_view fileBytes);
    // Encodes in the encoding the document was read in.
    std::string serialize() const;

    TextEncoding encoding() const { return encoding_; }

    bool hasSection(std::string_view section) const;
    // The whole value of the first matching key, or nothing when the section
    // or the key is missing.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    // The value as GetPrivateProfileString with a buffer of `bufferSize`
    // characters returns it: "" when missing, else at most bufferSize - 1
    // UTF-16 units of it, without the quotes around it.
    std::string read(std::string_view section, std::string_view key, std::size_t bufferSize) const;
    std::int32_t readInt(std::string_view section, std::string_view key,
                         std::size_t bufferSize) const;

    void write(std::string_view section, std::string_view key, std::string_view value);

    // The key names of a section in file order (first section of that name).
    std::vector<std::string> keys(std::string_view section) const;

  private:
    enum class LineKind : std::uint8_t { Other, Section, Entry };
    struct Line {
        std::string text;    // without the line ending
        std::string ending;  // "\r\n", "\n" or "" for a last line without one
        LineKind kind = LineKind::Other;
        std::uint32_t nameBegin = 0, nameEnd = 0;    // section or key name
        std::uint32_t valueBegin = 0, valueEnd = 0;  // entry value
        std::string_view name() const {
            return std::string_view(text).substr(nameBegin, nameEnd - nameBegin);
        }
        std::string_view value() const {
            return std::string_view(text).substr(valueBegin, valueEnd - valueBegin);
        }
    };
    static Line classify(std::string text, std::string ending);
    // [header line, end line) of the first section of that name.
    std::optional<std::pair<std::size_t, std::size_t>> sectionRange(std::string_view section) const;
    std::optional<std::size_t> entryLine(std::pair<std::size_t, std::size_t> range,
                                         std::string_view key) const;
    // The first section of this name, as its index entry.
    const std::pair<std::size_t, std::size_t>* indexedSection(std::string_view name) const;
    std::pair<std::size_t, std::size_t>* indexedSection(std::string_view name) {
        return const_cast<std::pair<std::size_t, std::size_t>*>(
            std::as_const(*this).indexedSection(name));
    }
    void insertLine(std::size_t position, std::string text);
    // Look-ups go through an index of the first section of each name and
    // the first key in it, so that reading many keys of a large file is not
    // a walk over all its lines for each key. Rebuilt when lines move.
    void rebuildIndex();

    std::vector<Line> lines_;
    // hashIgnoreCase(section name) -> [header line, end line) of the first
    // section of that name.
    std::unordered_multimap<std::uint64_t, std::pair<std::size_t, std::size_t>> sectionIndex_;
    // (hashIgnoreCase(key), line) of every key line, in order: the first one
    // of a name within a section's range is the key that counts.
    std::vector<std::pair<std::uint64_t, std::size_t>> entryIndex_;
    std::string newline_ = "\r\n";
    TextEncoding encoding_ = TextEncoding::Utf8;
};

}  // namespace tarvik
