#include "platform/FileNameLimit.h"

namespace korvane {

std::string_view fitToBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the sequence the cut is in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string truncateUtf8(std::string_view text, std::size_t maxBytes) {
    return std::string(fitToBytes(text, maxBytes));
}

std::string hiddenPartName(std::string_view fileName, std::string_view suffix) {
    const std::size_t fixed = suffix.size() + 1;
    const std::size_t room = kMaxFileNameBytes > fixed ? kMaxFileNameBytes - fixed : 0;
    return "." + truncateUtf8(fileName, room) + std::string(suffix);
}

}  // namespace korvane
