/*
 * Converts between an arrangement written as words (A, Bfill1, Cend, A:4, A*2, rest:4, [Verse])
 * and track items with section names. parse reads the text left to right: readWord splits off
 * "*N", then ":N", then the name, and checks the beat limits for the style. parse then checks the
 * block and total-beat limits before creating items, and attaches each section name to the bar
 * where the next block starts. print goes the other way: word turns each item back into a word,
 * equal neighbours merge into "*N", and section names break runs at their bars.
 */
#include "cli/ArrangementWords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "model/TrackBuilder.h"
#include "model/TrackDocumentBounds.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"

namespace korvane::cli {
namespace {

constexpr std::int32_t kSpacer = kBlockTypeSpacer;
constexpr std::int32_t kEnding = kBlockTypeEnding;
// Shown after "unknown word" so the user sees what is accepted.
constexpr const char* kKnownWords = "like A, Bfill1, Cend, A:4, A*2, rest:4, [Verse]";

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A whole number from 1 to `most`, nothing otherwise.
std::optional<std::uint32_t> count(std::string_view text, std::uint32_t most) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most)
        return std::nullopt;
    return value;
}

// variation 0 to 2 stands for A to C. blockType is 0 for a plain block, 1 to 3 for a fill, or the
// ending or spacer type. repeats comes from "*N".
struct Word {
    std::int32_t variation = 0;
    std::int32_t blockType = 0;
    std::uint32_t beats = 0;
    std::uint32_t repeats = 1;
};

// One block word, or the reason it is refused.
std::variant<Word, std::string> readWord(std::string_view text, std::uint32_t beatsPerBlock) {
    Word word;
    std::string_view rest = text;
    // "*N" comes last.
    if (const std::size_t star = rest.find('*'); star != std::string_view::npos) {
        const auto repeats = count(rest.substr(star + 1), ArrangementWords::kMaxRepeats);
        if (!repeats) {
            return "*N repeats a word 1 to " + std::to_string(ArrangementWords::kMaxRepeats) +
                   " times";
        }
        word.repeats = *repeats;
        rest = rest.substr(0, star);
    }
    std::optional<std::string_view> beatsText;
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        beatsText = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    const std::string name = lower(rest);
    // What the style plays of one block (its stems hold one; a spacer is queued as block-long
    // silences): a longer block would be written as asked and read back shorter.
    const bool spacer = name == "rest";
    // With a style of 8 beats per block, "A:N" accepts at most 8 beats and "rest:N" at most 8 ×
    // kMaxSpacerBlocks, both capped by kMaxBlockBeats. A style of 0 beats per block is capped by
    // kMaxBlockBeats alone.
    const std::uint32_t longest =
        beatsPerBlock == 0
            ? trackbounds::kMaxBlockBeats
            : std::min(spacer ? beatsPerBlock * trackbounds::kMaxSpacerBlocks : beatsPerBlock,
                       trackbounds::kMaxBlockBeats);
    std::optional<std::uint32_t> beats;
    if (beatsText) {
        beats = count(*beatsText, longest);
        if (!beats) {
            return std::string(spacer ? "rest:N" : ":N") + " sets 1 to " + std::to_string(longest) +
                   " beats in this style (" +
                   (spacer ? std::to_string(trackbounds::kMaxSpacerBlocks) + " blocks)"
                           : std::string("one block, as its stems hold)"));
        }
    }
    if (spacer) {
        if (!beats) return "rest needs its beats, as in rest:4";
        word.blockType = kSpacer;
        word.beats = *beats;
        return word;
    }
    // Only the first letter names the groove: "bfill2" gives variation 1 and fill 2; "d", an empty
    // name or a stray suffix is unknown.
    if (name.empty() || name[0] < 'a' || name[0] > 'c') return std::string("unknown word");
    word.variation = name[0] - 'a';
    const std::string suffix = name.substr(1);
    if (suffix == "fill1" || suffix == "fill2" || suffix == "fill3") {
        // The suffix's last digit is the fill number: '2' - '0' = 2.
        word.blockType = suffix.back() - '0';
    } else if (suffix == "end") {
        word.blockType = kEnding;
    } else if (!suffix.empty()) {
        return std::string("unknown word");
    }
    // Without ":N" the block is as long as the style's block, which is 0 beats when beatsPerBlock
    // is 0.
    word.beats = beats.value_or(beatsPerBlock);
    return word;
}

}  // namespace

std::variant<ArrangementWords::Arrangement, std::string> ArrangementWords::parse(
    std::string_view text, std::uint32_t beatsPerBlock, std::uint32_t beatsPerBar) {
    Arrangement arrangement;
    // At least one beat per bar, so the bar division below never divides by zero.
    beatsPerBar = std::max<std::uint32_t>(beatsPerBar, 1);
    std::uint64_t beat = 0;
    // Section names count as words too, so error messages point at the same word a user counts.
    std::size_t position = 0;  // words counted from 1
    std::size_t at = 0;
    const auto refuse = [&](std::string_view word, const std::string& why) {
        return "word " + std::to_string(position) + " \"" + std::string(word) + "\": " + why;
    };
    while (true) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) break;
        ++position;
        if (text[at] == '[') {
            // A section name may hold spaces: it runs to the closing bracket.
            const std::size_t close = text.find(']', at);
            if (close == std::string_view::npos) {
                // The quoted word runs to the next whitespace, or to the end of the text when
                // there is none.
                return refuse(text.substr(at, text.find_first_of(" \t\r\n", at) - at),
                              "a section name needs its closing ]");
            }
            const std::string_view whole = text.substr(at, close + 1 - at);
            std::string name(text.substr(at + 1, close - at - 1));
            // Reading resumes right after the bracket, so "[Verse]A" is a name followed by the
            // word A.
            at = close + 1;
            // A name made only of spaces is refused; other whitespace counts as text.
            if (name.find_first_not_of(' ') == std::string::npos)
                return refuse(whole, "a section needs a name");
            std::size_t characters = 0;
            // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "café" is 5 bytes
            // but 4 characters.
            for (unsigned char c : name) characters += (c & 0xC0) != 0x80 ? 1 : 0;
            if (characters > kMaxSectionName) {
                return refuse(whole, "a section name has at most " +
                                         std::to_string(kMaxSectionName) + " characters");
            }
            // The name belongs to the bar where the next block starts: after 10 beats in 4/4 that
            // is bar index 2, reported as bar 3.
            const auto bar = static_cast<std::uint32_t>(beat / beatsPerBar);
            // One name per bar, so two names before the same block, or within the same bar, are
            // refused.
            for (const VXTrackComment& comment : arrangement.comments) {
                if (comment.barIndex() == bar)
                    return refuse(whole, "bar " + std::to_string(bar + 1) + " already has a name");
            }
            arrangement.comments.emplace_back(std::move(name), bar);
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        const std::string_view token = text.substr(at, end - at);
        at = end;
        auto read = readWord(token, beatsPerBlock);
        if (const auto* why = std::get_if<std::string>(&read)) {
            return refuse(token, *why == "unknown word"
                                     ? "unknown word (words are " + std::string(kKnownWords) + ")"
                                     : *why);
        }
        const Word& word = std::get<Word>(read);
        // What the document reader would refuse is refused here, before anything is built.
        if (arrangement.items.size() + word.repeats > trackbounds::kMaxBlocks) {
            return refuse(token, "a track has at most " + std::to_string(trackbounds::kMaxBlocks) +
                                     " blocks");
        }
        // The product is done in 64 bits, so a large repeat times a large beat count cannot
        // overflow before the comparison.
        if (beat + std::uint64_t{word.repeats} * word.beats > trackbounds::kMaxTotalBeats) {
            return refuse(token, "a track has at most " +
                                     std::to_string(trackbounds::kMaxTotalBeats) + " beats");
        }
        for (std::uint32_t i = 0; i < word.repeats; ++i) {
            // Spacers are keyed 0; every other block is keyed by its variation.
            const std::int32_t key = word.blockType == kSpacer ? 0 : word.variation;
            arrangement.items.push_back(
                std::make_shared<VXTrackItem>(key, word.variation, word.blockType, word.beats));
            beat += word.beats;
        }
    }
    // Text holding only section names, or nothing at all, is refused.
    if (arrangement.items.empty()) return std::string("the arrangement has no blocks");
    return arrangement;
}

// Inverse of readWord: a spacer is always "rest:N". Any other item gets a letter (A when its
// variation is outside 0 to 2), a fill or end suffix, and ":N" only when its length differs from
// the style's block.
std::string ArrangementWords::word(const VXTrackItem& item, std::uint32_t beatsPerBlock) {
    if (item.blockType() == kSpacer) return "rest:" + std::to_string(item.beatCount());
    const std::int32_t variation = item.keyVariation();
    std::string text(1,
                     variation >= 0 && variation <= 2 ? static_cast<char>('A' + variation) : 'A');
    if (item.blockType() >= 1 && item.blockType() <= 3) {
        text += "fill" + std::to_string(item.blockType());
    } else if (item.blockType() == kEnding) {
        text += "end";
    }
    if (item.beatCount() != beatsPerBlock) text += ":" + std::to_string(item.beatCount());
    return text;
}

std::vector<VXTrackComment> ArrangementWords::sections(const VXTrack& track) {
    return TrackBuilder::sectionNames(track);
}

// Gives back the text that parse reads: each section name appears before the first block starting
// at or after its bar, and runs of the same word become "*N".
std::string ArrangementWords::print(const VXTrack& track, std::uint32_t beatsPerBlock,
                                    std::uint32_t beatsPerBar) {
    beatsPerBar = std::max<std::uint32_t>(beatsPerBar, 1);
    const std::vector<VXTrackComment> names = sections(track);
    std::size_t nextName = 0;
    std::vector<std::string> words;
    std::string previous;
    std::uint32_t repeats = 0;
    // Emits the pending run: three "A" in a row become "A*3", and a single one stays "A".
    const auto flush = [&] {
        if (repeats == 0) return;
        words.push_back(repeats == 1 ? previous : previous + "*" + std::to_string(repeats));
        repeats = 0;
    };
    std::uint64_t beat = 0;
    for (const auto& item : track.trackItems()) {
        bool named = false;
        // With 4 beats per bar, a name on bar index 2 goes before the first block starting at beat
        // 8 or later. Emitting the name ends the current run, so "A*2" never spans a section
        // boundary.
        while (nextName < names.size() &&
               static_cast<std::uint64_t>(names[nextName].barIndex()) * beatsPerBar <= beat) {
            // The run is flushed once, before the first of several names queued at the same block.
            if (!named) flush();
            named = true;
            words.push_back("[" + names[nextName].comment().value_or("") + "]");
            ++nextName;
        }
        const std::string current = word(*item, beatsPerBlock);
        // A different word ends the current run before a new one starts.
        if (repeats > 0 && current != previous) flush();
        previous = current;
        ++repeats;
        beat += item->beatCount();
    }
    flush();
    // Names whose bars lie past the last block are appended after all the blocks.
    for (; nextName < names.size(); ++nextName)
        words.push_back("[" + names[nextName].comment().value_or("") + "]");
    std::string text;
    // Words are joined with single spaces, with none at the start.
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace korvane::cli
