#include "platform/owner_message.h"

#include <algorithm>

#include "platform/owner_channel.h"

namespace tarvik {

namespace {

constexpr std::string_view kOwnerNamePrefix = "owner-";
constexpr std::size_t kOwnerNameDigits = 16;

}  // namespace

std::string ownerNameFor(std::string_view identity) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : identity) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string name(kOwnerNamePrefix);
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kDigits[(hash >> shift) & 0xF];
    }
    return name;
}

bool isOwnerName(std::string_view name) {
    if (name.size() != kOwnerNamePrefix.size() + kOwnerNameDigits ||
        name.substr(0, kOwnerNamePrefix.size()) != kOwnerNamePrefix) {
        return false;
    }
    name.remove_prefix(kOwnerNamePrefix.size());
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        std::uint32_t least;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string ownerMessageProblem(std::string_view text) {
    if (text.size() > kMaxOwnerMessageBytes) {
        return "the message is " + std::to_string(text.size()) + " bytes long; at most " +
               std::to_string(kMaxOwnerMessageBytes) + " are allowed";
    }
    if (!isValidUtf8(text)) {
        return "the message is not UTF-8 text";
    }
    return {};
}

std::array<std::uint8_t, kOwnerMessageHeaderBytes> encodeOwnerMessageLength(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

std::uint32_t decodeOwnerMessageLength(
    const std::array<std::uint8_t, kOwnerMessageHeaderBytes>& header) {
    return static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
           static_cast<std::uint32_t>(header[2]) << 16 |
           static_cast<std::uint32_t>(header[3]) << 24;
}

std::string frameOwnerMessage(std::string_view text) {
    const auto header = encodeOwnerMessageLength(static_cast<std::uint32_t>(text.size()));
    std::string frame(header.begin(), header.end());
    frame.append(text);
    return frame;
}

std::string unansweredCallText(UnansweredCall why, std::chrono::milliseconds transferLimit) {
    switch (why) {
        case UnansweredCall::Stalled:
            return "the owner stopped taking the request or sending the reply for " +
                   std::to_string(transferLimit.count()) + " ms";
        case UnansweredCall::Closed:
            return "the owner closed the connection without a reply";
        case UnansweredCall::Malformed:
            break;
    }
    return "the owner's reply was too large or not UTF-8 text";
}

}  // namespace tarvik
