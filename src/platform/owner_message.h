// The rules both backends of the owner channel share: which names are owner
// names, and how one message is framed on the wire (a 4-byte little-endian
// length, then that many bytes of UTF-8 text).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::size_t kOwnerMessageHeaderBytes = 4;

// What ownerNameFor() makes: "owner-" and 16 lower-case hex digits.
bool isOwnerName(std::string_view name);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);

// Why `text` cannot be sent as one message, or empty when it can.
std::string ownerMessageProblem(std::string_view text);

std::array<std::uint8_t, kOwnerMessageHeaderBytes> encodeOwnerMessageLength(std::uint32_t length);
std::uint32_t decodeOwnerMessageLength(
    const std::array<std::uint8_t, kOwnerMessageHeaderBytes>& header);

// The header and the text, ready to be written.
std::string frameOwnerMessage(std::string_view text);

// Why a call to the owner ended without a reply, in the words both backends use.
enum class UnansweredCall {
    Stalled,    // no progress on the request or the reply within the transfer limit
    Closed,     // the owner closed the connection
    Malformed,  // the reply was too large or not UTF-8 text
};
std::string unansweredCallText(UnansweredCall why, std::chrono::milliseconds transferLimit);

}  // namespace tarvik
