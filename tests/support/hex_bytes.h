// Reports written as the virtual mouse prints them: "07 10 01 01 00 ...".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarvik {

inline std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += text.empty() ? "" : " ";
        text += digits;
    }
    return text;
}

inline std::vector<std::string> hexReports(const std::vector<std::vector<std::uint8_t>>& reports) {
    std::vector<std::string> lines;
    for (const auto& report : reports) {
        lines.push_back(hexBytes(report));
    }
    return lines;
}

}  // namespace tarvik
