/*
 * Escapes control bytes in text byte by byte, leaving printable ASCII and other UTF-8 sequences
 * untouched.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace korvane::cli {

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F, the C1 controls, encoded as C2 80 to C2 9F.
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])));
            shown += escape;
            // Skips the continuation byte so it is not copied on its own.
            ++i;
        } else {
            // Bytes of 0x80 and above pass through, so a stray or truncated C2 at the end is
            // copied unchanged.
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace korvane::cli
