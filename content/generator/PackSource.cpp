/*
 * Reads the catalogue JSON into a PackSource: the channel voice lists, the arrangement texts, the
 * demo author, the biography, and a cleaned copy of the genre tree. Each style's Pattern and Demos
 * keys, and each genre's Demos key, are moved out of that copy into side maps keyed by style
 * number and genre name. Loading stops at the first fault and reports it, prefixed with the
 * catalogue path, through the optional error string. The lookups afterwards return pointers to
 * entries in those maps, or null when nothing is registered under the key.
 */
#include "PackSource.h"

#include <fstream>

namespace korvane {
namespace {

// Keys the generator reads and the descriptor does not carry.
constexpr const char* kPatternKey = "Pattern";
constexpr const char* kDemosKey = "Demos";

// Keeps only the string items of an array and silently drops the rest; anything that is not an
// array yields an empty list.
std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> result;
    if (!list.is_array()) return result;
    for (const auto& item : list) {
        if (item.is_string()) result.push_back(item.get<std::string>());
    }
    return result;
}

}  // namespace

std::optional<PackSource> PackSource::load(const std::filesystem::path& catalogueFile,
                                           std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<PackSource> {
        if (error) *error = catalogueFile.string() + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(catalogueFile);
    if (!in) return fail("cannot be read");
    const Value root = Value::parse(in, nullptr, false, true);
    // Anything other than an object at the root is rejected before any field is read.
    if (!root.is_object()) return fail("is not a JSON object");

    PackSource source;
    source.m_folder = catalogueFile.parent_path();
    // A missing DemoAuthor falls back to the default given here, and a missing Biography becomes
    // an empty list.
    source.m_demoAuthor = root.value("DemoAuthor", "Korvane");
    source.m_biography = root.value("Biography", Value::array());

    // Named copies: items() of a temporary would outlive it.
    const Value channelVoices = root.value("ChannelVoices", Value::object());
    const Value arrangements = root.value("Arrangements", Value::object());
    for (const auto& [name, voices] : channelVoices.items()) {
        // operator[] creates the channel entry even when its voice list is not an array or ends up
        // empty.
        auto& list = source.m_channelVoices[name];
        for (const auto& voiceName : texts(voices)) {
            const auto voice = drumVoiceNamed(voiceName);
            // One unknown voice name fails the whole load, not just that channel.
            if (!voice) return fail("channel " + name + " names unknown voice " + voiceName);
            list.push_back(*voice);
        }
    }
    for (const auto& [name, text] : arrangements.items()) {
        if (!text.is_string()) return fail("arrangement " + name + " is not text");
        source.m_arrangements[name] = text.get<std::string>();
    }

    // Copies the genres, moving generator-only keys out into the extras.
    auto strip = [&](auto&& self, const Value& genre) -> std::optional<Value> {
        Value clean = genre;
        const std::string name = genre.value("Name", "");
        if (genre.contains(kDemosKey)) {
            // Only genres that carry Demos are registered, so duplicate names are caught only
            // among those. A genre with no Name registers under the empty string.
            if (!source.m_genres.emplace(name, GenreExtras{texts(genre[kDemosKey])}).second) {
                if (error) *error = catalogueFile.string() + ": two genres are named " + name;
                return std::nullopt;
            }
            clean.erase(kDemosKey);
        }
        if (clean.contains("Styles")) {
            // Edits the styles of the copy in place; the source genre stays untouched.
            for (auto& style : clean["Styles"]) {
                // All genres and sub-genres share one style map, so a number may appear only once
                // in the whole catalogue. A style without a Number counts as 0.
                const auto number = style.value("Number", std::uint64_t{0});
                // The extras are built before the Pattern check, so a missing Pattern would
                // resolve to the folder itself; the check below rejects that case.
                StyleExtras extras{source.m_folder / style.value(kPatternKey, ""),
                                   texts(style.value(kDemosKey, Value::array()))};
                if (!style.contains(kPatternKey)) {
                    if (error)
                        *error = catalogueFile.string() + ": style " + std::to_string(number) +
                                 " names no pattern sheet";
                    return std::nullopt;
                }
                if (!source.m_styles.emplace(number, std::move(extras)).second) {
                    if (error)
                        *error = catalogueFile.string() + ": two styles are numbered " +
                                 std::to_string(number);
                    return std::nullopt;
                }
                style.erase(kPatternKey);
                style.erase(kDemosKey);
            }
        }
        if (clean.contains("SubGenres")) {
            Value subGenres = Value::array();
            for (const auto& sub : clean["SubGenres"]) {
                auto cleaned = self(self, sub);
                if (!cleaned) return std::nullopt;
                subGenres.push_back(std::move(*cleaned));
            }
            clean["SubGenres"] = std::move(subGenres);
        }
        return clean;
    };
    for (const auto& genre : root.value("Genres", Value::array())) {
        auto cleaned = strip(strip, genre);
        if (!cleaned) return std::nullopt;
        source.m_descriptor.push_back(std::move(*cleaned));
    }
    // A missing or empty Genres array gives an empty descriptor, which is treated as a fault.
    if (source.m_descriptor.empty()) return fail("lists no genres");
    return source;
}

// Returns a pointer to the entry owned by this source, or null for an unregistered number; the two
// lookups below work the same way.
const PackSource::StyleExtras* PackSource::style(std::uint64_t number) const {
    const auto found = m_styles.find(number);
    return found == m_styles.end() ? nullptr : &found->second;
}

const PackSource::GenreExtras* PackSource::genre(const std::string& name) const {
    const auto found = m_genres.find(name);
    return found == m_genres.end() ? nullptr : &found->second;
}

const std::string* PackSource::arrangement(const std::string& name) const {
    const auto found = m_arrangements.find(name);
    return found == m_arrangements.end() ? nullptr : &found->second;
}

}  // namespace korvane
