/*
 * Cleans user text into document file names and compares names for search and sorting.
 * savedTrackFileName strips reserved and undefined characters from name and author, joins them as
 * "<name>-<author>.<ext>" within a byte limit and drops leading dots. containsLoosely and
 * lessIgnoringCase go through ICU so matches ignore case and, for searching, diacritics.
 */
#include "DocumentNaming.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace korvane::documentnaming {
namespace {

// Every entry is ASCII, and UTF-8 never uses ASCII bytes inside multi-byte sequences, so removing
// them byte by byte cannot split a character.
constexpr std::string_view kReservedCharacters = "/\\?%*|\"<>";

// Letters folded and diacritics dropped: decomposed, without the non-spacing marks.
icu::UnicodeString loosened(std::string_view text) {
    icu::UnicodeString decomposed = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // If NFD cannot be had or fails, the text stays undecomposed and precomposed letters keep
    // their marks.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString normalized = nfd->normalize(decomposed, status);
        if (U_SUCCESS(status)) decomposed = std::move(normalized);
    }
    icu::UnicodeString result;
    // char32At reads a surrogate pair as one code point and U16_LENGTH steps 1 or 2 units; "é"
    // decomposes to "e" plus U+0301, the mark is skipped, leaving "e".
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) result.append(c);
        i += U16_LENGTH(c);
    }
    // Folding after mark removal makes "Ä" and "a" both loosen to "a".
    return result.foldCase(U_FOLD_CASE_DEFAULT);
}

}  // namespace

std::string removeReservedCharacters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (kReservedCharacters.find(c) == std::string_view::npos) result.push_back(c);
    }
    return result;
}

std::string removeControlCharacters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL are single bytes in UTF-8, so dropping them cannot split a
        // character.
        if (byte < 0x20 || byte == 0x7F) continue;
        // C1 controls are encoded as C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Skips the second byte as well, so U+0085 (C2 85) vanishes whole.
            ++i;
            continue;
        }
        result.push_back(text[i]);
    }
    return result;
}

std::string removeUndefinedCharacters(std::string_view text) {
    // ICU indexes with 32-bit offsets; longer text is no name anyway.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string result;
    result.reserve(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for ill-formed bytes and for encoded surrogates.
        if (c <= 0 || !u_isdefined(c) || U_IS_UNICODE_NONCHAR(c)) continue;
        result.append(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return result;
}

std::size_t fileNameLimit(const std::filesystem::path& folder) {
    // pathconf asks the file system for its name limit; on failure or no limit (-1) the fixed
    // kMaxFileNameBytes is used.
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kMaxFileNameBytes;
}

std::string joinedFileName(std::string_view name, std::string_view author, std::string_view suffix,
                           std::size_t limit) {
    const std::size_t fixed = 1 + suffix.size();  // the "-" and the suffix
    // If the suffix alone reaches the limit, room is 0 and both parts are fitted to zero bytes.
    const std::size_t room = limit > fixed ? limit - fixed : 0;
    const std::string_view keptAuthor = fitToBytes(author, room);
    // The author is fitted first and the name gets what the author leaves; with limit 20 and
    // ".kvd", fixed is 5 and room 15, so a 3-byte author leaves 12 bytes for the name.
    const std::string_view keptName = fitToBytes(name, room - keptAuthor.size());
    std::string joined;
    joined.reserve(keptName.size() + keptAuthor.size() + fixed);
    joined.append(keptName).append("-").append(keptAuthor).append(suffix);
    return joined;
}

std::string savedTrackFileName(const std::optional<std::string>& name,
                               const std::optional<std::string>& author) {
    const auto clean = [](const std::optional<std::string>& text) {
        // A missing name or author counts as empty; reserved characters go first, then undefined
        // ones.
        return removeUndefinedCharacters(removeReservedCharacters(text.value_or("")));
    };
    std::string fileName = joinedFileName(clean(name), clean(author), "." + std::string(kExtension),
                                          kMaxFileNameBytes);
    // A leading dot would hide the document; with the slashes gone this also rules out "." and
    // "..". The name keeps its "-" and extension, so it cannot become empty.
    fileName.erase(0, fileName.find_first_not_of('.'));
    return fileName;
}

std::filesystem::path savedTrackPath(const std::filesystem::path& folder,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& author) {
    // Slashes were removed from the name, so operator/ cannot let it replace the folder.
    return folder / savedTrackFileName(name, author);
}

bool containsLoosely(std::string_view text, std::string_view needle) {
    // Both sides are loosened the same way, so "Cafe" finds "CAFÉ".
    return loosened(text).indexOf(loosened(needle)) >= 0;
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    const auto unicode = [](std::string_view s) {
        return icu::UnicodeString::fromUTF8(
            icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    };
    // Names equal under case folding fall back to byte order, so "abc" and "ABC" still get a fixed
    // order, "ABC" first because 'A' < 'a'.
    const std::int8_t order = unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT);
    if (order != 0) return order < 0;
    return a < b;
}

}  // namespace korvane::documentnaming
