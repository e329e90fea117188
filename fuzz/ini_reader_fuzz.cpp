// Any bytes as a profile file: parsing must keep every byte of an untouched
// file, and a write must be read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/ini_document.h"

using tarvik::IniDocument;
using tarvik::TextEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(bytes);

    const bool utf8 =
        doc.encoding() == TextEncoding::Utf8 || doc.encoding() == TextEncoding::Utf8WithBom;
    if (utf8 && doc.serialize() != bytes) {
        std::abort();  // an unedited UTF-8 file must be reproduced byte for byte
    }
    for (const char* section : {"Init", "Config1", "Macros"}) {
        (void)doc.read(section, "K1", 5);
        (void)doc.keys(section);
    }
    doc.write("Config1", "K1", "123");
    doc.write("Init", "CurConfig", "4");
    const IniDocument reread = IniDocument::parse(doc.serialize());
    if (reread.read("Config1", "K1", 5) != "123" || reread.read("Init", "CurConfig", 5) != "4") {
        std::abort();
    }
    if (reread.encoding() != doc.encoding()) {
        std::abort();
    }
    return 0;
}
