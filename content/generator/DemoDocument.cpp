/*
 * Turns an arrangement string into a track document in one left-to-right pass. Spaces, tabs,
 * newlines and "|" are skipped. "[...]" starts a section: it sets the mixer mode for the blocks
 * that follow and records a comment at the current bar. Every other token becomes one track item,
 * and its beat count is added to a running total. That total drives both the bar-line check for
 * sections and the loop end. Any parse problem stops the build through a single failure path that
 * fills `error`.
 */
#include "DemoDocument.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace korvane {
namespace {

// Every mixer array has six slots, whatever the channel count. The slot at index
// instrumentChannels is the metronome, but only if that index is below six.
constexpr std::size_t kMixerSlots = 6;
constexpr double kDefaultLevel = 0.5;

enum class SectionMix { kFull, kDrumsOnly, kSoft };

// Slots below instrumentChannels are instruments. kSoft lowers all of them to 0.3, and kDrumsOnly
// silences all but slot 0. For example, with 3 instrument channels and kDrumsOnly the levels are
// 0.5, 0, 0, 0.5, 0.5, 0.5, and slot 3 is muted.
Value mixerState(const DemoDocument::Context& context, SectionMix mix) {
    Value channels = Value::array();
    const std::size_t metronome = context.instrumentChannels;
    for (std::size_t i = 0; i < kMixerSlots; ++i) {
        double level = kDefaultLevel;
        if (i < metronome && mix == SectionMix::kSoft) level = 0.3;
        if (i > 0 && i < metronome && mix == SectionMix::kDrumsOnly) level = 0.0;
        // The metronome starts muted, as in a new mixer.
        channels.push_back({{"Level", level}, {"Mute", i == metronome}, {"Solo", false}});
    }
    return channels;
}

}  // namespace

std::optional<Value> DemoDocument::build(std::string_view arrangement, const Context& context,
                                         std::string* error) {
    // Every failure returns through here, so each message names the demo; a null `error` just
    // drops the message.
    auto fail = [&](const std::string& why) -> std::optional<Value> {
        if (error) *error = "demo \"" + context.title + "\": " + why;
        return std::nullopt;
    };
    // The bar-line check and the loop end both divide by beatsPerBar, so zero or negative values
    // are rejected before any parsing.
    if (context.beatsPerBar <= 0) return fail("the style has no beats per bar");

    Value items = Value::array();
    Value comments = Value::array();
    // The mix stays in force for every block until the next section header replaces it.
    SectionMix mix = SectionMix::kFull;
    int beats = 0;
    bool endsWithEnding = false;

    std::string text(arrangement);
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '|' || text[at] == '\n' || text[at] == '\t') {
            ++at;
            continue;
        }
        if (text[at] == '[') {
            const auto close = text.find(']', at);
            if (close == std::string::npos) return fail("a section name needs a closing ]");
            std::string name = text.substr(at + 1, close - at - 1);
            mix = SectionMix::kFull;
            // Each hint includes its leading space, so "[Intro !drums]" leaves the name "Intro".
            // When both hints appear, both are erased and "!soft" wins because it is checked last.
            for (const auto& [hint, value] : {std::pair{" !drums", SectionMix::kDrumsOnly},
                                              std::pair{" !soft", SectionMix::kSoft}}) {
                if (const auto found = name.find(hint); found != std::string::npos) {
                    name.erase(found, std::string_view(hint).size());
                    mix = value;
                }
            }
            // A section may only open on a bar line. With 4 beats per bar, "A fA/4" reaches 12
            // beats, so the next section lands on bar 3; "A fA/3" would fail.
            if (beats % context.beatsPerBar != 0) {
                return fail("section \"" + name + "\" does not start on a bar line");
            }
            comments.push_back({{"BarIndex", beats / context.beatsPerBar}, {"CommentKey", name}});
            at = close + 1;
            continue;
        }
        // A token ends at whitespace, "|" or "[", so "A[Verse]" splits into a block and a section.
        // "]" is not a delimiter.
        const auto end = text.find_first_of(" |[\n\t", at);
        const std::string token =
            text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;

        std::string kind = token;
        std::optional<int> length;
        // from_chars must consume everything after the slash and yield at least 1, so "A/", "A/4x"
        // and "A/0" all fail.
        if (const auto slash = token.find('/'); slash != std::string::npos) {
            kind = token.substr(0, slash);
            int value = 0;
            const char* first = token.data() + slash + 1;
            const char* last = token.data() + token.size();
            const auto [ptr, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || ptr != last || value < 1)
                return fail("bad length in " + token);
            length = value;
        }
        const int bar = context.beatsPerBar;
        // These defaults describe a groove block lasting two bars; every branch below overrides
        // only what differs.
        int key = 0, variation = 0, type = 0, count = 2 * bar;
        if (kind == "A" || kind == "B" || kind == "C") {
            key = variation = kind[0] - 'A';
        } else if (kind == "fA" || kind == "fB" || kind == "fC") {
            key = variation = kind[1] - 'A';
            type = 1 + variation;
            count = bar;
        } else if (kind == "end") {
            // An ending keeps the variation of the block before it.
            if (!items.empty()) variation = items.back()["KeyVariation"].get<int>();
            key = variation;
            type = 4;
            count = bar;
        } else if (kind == "rest") {
            type = 5;
            count = bar;
        } else {
            return fail("unknown block " + token);
        }
        // An explicit length replaces the default, and only a rest may exceed two bars. With 4
        // beats per bar, "A/12" fails but "rest/12" passes.
        if (length) count = *length;
        if (count > 2 * bar && type != 5) return fail(token + " is longer than one block");
        items.push_back({{"Key", key},
                         {"KeyVariation", variation},
                         {"BlockType", type},
                         {"BeatCount", count},
                         {"BlockMixerState", mixerState(context, mix)}});
        beats += count;
        // Only the last block decides this, so an ending followed by a rest still loops.
        endsWithEnding = type == 4;
    }
    if (items.empty()) return fail("the arrangement has no blocks");

    // Unlike the per-block arrays, the track-level mixer always uses the full mix.
    Value document = {{"TrackItems", items},
                      {"TrackName", context.title},
                      {"TrackAuthor", context.author},
                      {"TrackComments", comments},
                      {"TrackMixer", mixerState(context, SectionMix::kFull)},
                      {"Genre", context.genreName},
                      {"Style", context.styleNumber},
                      {"LoopMarkerStart", 0},
                      // A demo with an ending plays once; one without loops over every bar.
                      {"LoopMarkerEnd", endsWithEnding ? -1 : beats / context.beatsPerBar},
                      {"PlaybackSpeed", 1.0}};
    return document;
}

}  // namespace korvane
