// The generated content pack, read the way the application reads it: through the catalogue and
// the content layout for every name, and through the audio reader for every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "platform/PropertyList.h"
#include "platform/audio/AudioFileReader.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// One minute at 44100 Hz is 2,646,000 frames; dividing by the tempo gives frames per beat, for
// example 22,050 at 120 bpm.
constexpr std::int64_t kFramesPerMinute = 44100 * 60;

// Both roots come from build-defined directories, so the catalogue loads the generated pack.
StorageRoots packRoots() {
    StorageRoots roots;
    roots.resources = KORVANE_PACK_RESOURCES_DIR;
    roots.library = KORVANE_PACK_LIBRARY_DIR;
    return roots;
}

// Pairs a style with the sub-genre that holds it, so tests can reach the genre's channels and
// cymbals alongside the style.
struct StyleRef {
    const VXGenre* genre;
    const VXStyle* style;
};

class ContentPackTest : public ::testing::Test {
  protected:
    // Loads once for the whole suite; the warnings are kept so that SetUp can fail every test if
    // loading complained.
    static void SetUpTestSuite() {
        std::ostringstream warnings;
        s_catalogue = GenreCatalogue::load(packRoots(), warnings);
        s_warnings = warnings.str();
    }
    static void TearDownTestSuite() { s_catalogue.reset(); }

    // A missing catalogue fails the test when the build expects a pack and skips it otherwise;
    // either way the test body never reaches catalogue() with an empty optional.
    void SetUp() override {
        if (!s_catalogue) {
            if (KORVANE_PACK_EXPECTED) {
                FAIL() << "no content pack at " << KORVANE_PACK_RESOURCES_DIR;
            } else {
                GTEST_SKIP() << "this build generates no content pack and none is at "
                             << KORVANE_PACK_RESOURCES_DIR;
            }
        }
        ASSERT_EQ(s_warnings, "");
    }

    static const GenreCatalogue& catalogue() { return *s_catalogue; }

    // Flattens top genre, sub-genre and style into one list in catalogue order.
    static std::vector<StyleRef> styles() {
        std::vector<StyleRef> result;
        for (const auto& top : catalogue().genres()) {
            for (const auto& genre : top->subGenres()) {
                for (const auto& style : genre->styles())
                    result.push_back({genre.get(), style.get()});
            }
        }
        return result;
    }

    // A tempo of 0 gives 0 instead of dividing by zero; integer division drops the remainder for
    // tempos that do not divide 2,646,000.
    static std::int64_t framesPerBeat(const VXStyle& style) {
        return style.bpm() == 0 ? 0 : kFramesPerMinute / static_cast<std::int64_t>(style.bpm());
    }

    // Only 44.1 kHz stereo files count; any other format, or a file that fails to open, gives no
    // length, which the callers assert against.
    static std::optional<std::int64_t> lengthOf(const fs::path& file) {
        auto reader = AudioFileReader::open(file);
        if (!reader || reader->sampleRate() != 44100 || reader->channelCount() != 2) {
            return std::nullopt;
        }
        return reader->length();
    }

    static inline std::optional<GenreCatalogue> s_catalogue;
    static inline std::string s_warnings;
};

// Root mean square over [from, to) frames of both channels.
double rms(const AudioBuffer& audio, std::int64_t from, std::int64_t to) {
    to = std::min(to, audio.frameLength());
    if (to <= from) return 0;
    double sum = 0;
    for (int c = 0; c < audio.channelCount(); ++c) {
        for (std::int64_t i = from; i < to; ++i) sum += audio.channel(c)[i] * audio.channel(c)[i];
    }
    return std::sqrt(sum / static_cast<double>((to - from) * audio.channelCount()));
}

// How different two takes are over [0, frames): 0 same, about 1.4 unrelated.
double difference(const AudioBuffer& a, const AudioBuffer& b, std::int64_t frames) {
    frames = std::min({frames, a.frameLength(), b.frameLength()});
    double sum = 0;
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < frames; ++i) {
            const double d = a.channel(c)[i] - b.channel(c)[i];
            sum += d * d;
        }
    }
    const double level = std::max(rms(a, 0, frames), rms(b, 0, frames));
    return level == 0 ? 0 : std::sqrt(sum / (2.0 * static_cast<double>(frames))) / level;
}

// Largest absolute sample over all channels up to the frame length, where 1.0 is full scale.
double peak(const AudioBuffer& audio) {
    double result = 0;
    for (int c = 0; c < audio.channelCount(); ++c) {
        for (std::int64_t i = 0; i < audio.frameLength(); ++i) {
            result = std::max(result, static_cast<double>(std::abs(audio.channel(c)[i])));
        }
    }
    return result;
}

// An unopenable file, or anything that does not parse as a JSON object, gives nullopt.
std::optional<Value> readJson(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    Value value = Value::parse(in, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

// Compares the first eight bytes with the PNG signature; a file shorter than eight bytes fails the
// stream check.
bool isPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    return in && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

TEST_F(ContentPackTest, CatalogueCoversEveryKindOfGenreAndStyle) {
    const auto& genres = catalogue().genres();
    ASSERT_GE(genres.size(), 2u);
    ASSERT_FALSE(genres.front()->subGenres().empty());
    EXPECT_FALSE(genres.front()->subGenres().front()->styles().empty())
        << "start-up takes its default style from here";

    // Each set only needs to contain the listed values, not to match them exactly, except types,
    // which must be exactly {0, 1}.
    std::set<std::int64_t> signatures, channelCounts, cymbals, types, numbers;
    // Starting at the extremes lets the first style set both bounds.
    std::uint64_t slowest = ~0ull, fastest = 0;
    bool cadenza = false;
    std::size_t subGenres = 0, styleCount = 0;
    for (const auto& top : genres) {
        for (const auto& genre : top->subGenres()) {
            ++subGenres;
            cadenza = cadenza || genre->isCadenza();
            // The last channel descriptor has no stems, hence the minus one here and the loops
            // elsewhere that stop one channel short.
            channelCounts.insert(static_cast<std::int64_t>(genre->channelDescriptors().size()) - 1);
            EXPECT_EQ(genre->ignoredChannelCount(), 0u) << genre->name();
            types.insert(genre->type());
            cymbals.insert(genre->cymbalIds().begin(), genre->cymbalIds().end());
            for (const auto& style : genre->styles()) {
                ++styleCount;
                signatures.insert(style->timeSignature());
                numbers.insert(static_cast<std::int64_t>(style->number()));
                slowest = std::min(slowest, style->bpm());
                fastest = std::max(fastest, style->bpm());
            }
        }
    }
    EXPECT_GE(subGenres, 5u);
    EXPECT_EQ(numbers.size(), styleCount) << "style numbers name files, so they must be unique";
    for (std::int64_t code : {0, 1, 2, 3}) EXPECT_TRUE(signatures.count(code)) << "code " << code;
    EXPECT_TRUE(signatures.count(4) || signatures.count(5) || signatures.count(6));
    EXPECT_TRUE(cadenza);
    for (std::int64_t channels : {2, 3, 4, 5})
        EXPECT_TRUE(channelCounts.count(channels)) << channels;
    EXPECT_GE(cymbals.size(), 2u);
    EXPECT_EQ(types, (std::set<std::int64_t>{0, 1})) << "built-in and installed genres";
    EXPECT_LE(slowest, 75u);
    EXPECT_GE(fastest, 175u);
}

TEST_F(ContentPackTest, EveryFileTheCatalogueNamesIsThereWithTheLengthTheEngineNeeds) {
    const ContentLayout& layout = catalogue().layout();
    for (const auto& [genre, style] : styles()) {
        SCOPED_TRACE("style " + std::to_string(style->number()));
        const std::int64_t beats = style->beatCount();

        // The engine's beat: the silence file's length over the block's beats, exact, and the
        // same as the style's tempo says.
        const auto silence = lengthOf(layout.silencePath(*style));
        ASSERT_TRUE(silence) << layout.silencePath(*style);
        // Since fpb times the tempo must equal kFramesPerMinute exactly, 120 bpm with 8 beats
        // needs a silence file of 176,400 frames.
        EXPECT_EQ(*silence % beats, 0);
        const std::int64_t fpb = *silence / beats;
        EXPECT_EQ(fpb * static_cast<std::int64_t>(style->bpm()), kFramesPerMinute);
        const std::int64_t block = beats * fpb;

        // stemIndex maps each of the style's numbers 1 to kStemsPerStyle to its file; stemPath
        // yields an optional, which is asserted before use.
        for (std::size_t channel = 0; channel + 1 < genre->channelDescriptors().size(); ++channel) {
            for (std::uint32_t index = 1; index <= ContentLayout::kStemsPerStyle; ++index) {
                const auto path = ContentLayout::stemPath(*genre, channel,
                                                          ContentLayout::stemIndex(*style, index));
                ASSERT_TRUE(path);
                const auto length = lengthOf(*path);
                ASSERT_TRUE(length) << *path;
                EXPECT_GE(*length, block) << *path << ": a full block must have audio";
            }
        }
        EXPECT_EQ(lengthOf(layout.metronomeTwoBarPath(style->number())), block);
        EXPECT_EQ(lengthOf(layout.metronomeOneBeatPath(style->number())), fpb);
        // beats / 2 is one bar because a block holds two bars, so an 8-beat style needs a count-in
        // of 4 beats.
        EXPECT_EQ(lengthOf(layout.countInPath(style->number())), beats / 2 * fpb)
            << "the count-in holds exactly one bar";
        // Cymbals belong to the genre but are checked against each style's block length.
        for (std::int64_t id : genre->cymbalIds()) {
            const auto cymbal = lengthOf(layout.cymbalPath(id, *style));
            ASSERT_TRUE(cymbal) << layout.cymbalPath(id, *style);
            EXPECT_GE(*cymbal, block) << "a crash must last as long as the block it sounds in";
        }
        EXPECT_TRUE(isPng(layout.styleImagePath(*style))) << layout.styleImagePath(*style);
    }
}

TEST_F(ContentPackTest, DemoDocumentsOpenInTheirOwnStyle) {
    auto check = [](const VXTrackSample& sample, const VXGenre& genre, const VXStyle& style) {
        SCOPED_TRACE(sample.fileName());
        const auto path = sample.fullPath();
        ASSERT_TRUE(path) << "missing demo " << sample.fileName();
        const auto document = readJson(*path);
        ASSERT_TRUE(document);
        EXPECT_EQ((*document)["Genre"], genre.name());
        EXPECT_EQ((*document)["Style"], style.number());
        EXPECT_EQ((*document)["TrackMixer"].size(), 6u);
        const auto& items = (*document)["TrackItems"];
        ASSERT_FALSE(items.empty());
        std::int64_t beats = 0;
        for (const auto& item : items) {
            const auto type = item["BlockType"].get<std::int64_t>();
            const auto count = item["BeatCount"].get<std::int64_t>();
            EXPECT_TRUE(type >= 0 && type <= 5);
            EXPECT_GE(count, 1);
            // Type 5 is the spacer kind, which is exempt from the one-block limit.
            if (type != 5) {
                EXPECT_LE(count, style.beatCount()) << "blocks stretch to one block at most";
            }
            EXPECT_EQ(item["BlockMixerState"].size(), 6u);
            beats += count;
        }
        for (const auto& comment : (*document)["TrackComments"]) {
            // BarIndex converts to beats at half the block's beats per bar; each comment must
            // start before the track's total beats.
            EXPECT_LT(comment["BarIndex"].get<std::int64_t>() * (style.beatCount() / 2), beats);
        }
    };
    std::size_t demos = 0;
    for (const auto& [genre, style] : styles()) {
        for (const auto& sample : style->trackSamples()) {
            check(sample, *genre, *style);
            ++demos;
        }
        // Genre-level demos are checked once, against the genre's first style.
        if (style == genre->styles().front().get()) {
            for (const auto& sample : genre->trackSamples()) check(sample, *genre, *style);
        }
    }
    EXPECT_GT(demos, 0u);
}

TEST_F(ContentPackTest, InfoScreensHaveTheirTexts) {
    const fs::path resources = KORVANE_PACK_RESOURCES_DIR;
    // Each Biography entry needs a non-empty Name and Content; an Image, when present, is a path
    // relative to the resources folder and must be a PNG.
    const auto biography = readPropertyList(resources / "Biography.plist");
    ASSERT_TRUE(biography && biography->is_array() && !biography->empty());
    for (const auto& entry : *biography) {
        EXPECT_FALSE(values::text(entry, "Name").value_or("").empty());
        EXPECT_FALSE(values::text(entry, "Content").value_or("").empty());
        if (const auto image = values::text(entry, "Image")) {
            EXPECT_TRUE(isPng(resources / *image));
        }
    }
    // fs::file_size throws if About.html is missing, which also fails the test.
    EXPECT_GT(fs::file_size(resources / "About.html"), 0u);
}

// What makes the stems usable music: grooves that differ, fills that stand out from their
// groove, endings that stop, and levels that sit near -3 dBFS without ever clipping.
TEST_F(ContentPackTest, StemsPlayDistinctGroovesFillsThatBreakOutAndEndingsThatEnd) {
    for (const auto& [genre, style] : styles()) {
        SCOPED_TRACE("style " + std::to_string(style->number()));
        // Here frames per beat comes straight from the tempo, not from the silence file.
        const std::int64_t fpb = framesPerBeat(*style);
        const std::int64_t beats = style->beatCount();
        const std::int64_t block = beats * fpb;
        double loudest = 0;
        for (std::size_t channel = 0; channel + 1 < genre->channelDescriptors().size(); ++channel) {
            auto stem = [&](std::uint32_t index) {
                const auto path = ContentLayout::stemPath(*genre, channel,
                                                          ContentLayout::stemIndex(*style, index));
                auto audio = AudioFileReader::readAll(*path);
                EXPECT_TRUE(audio) << *path;
                // An unreadable stem is reported and becomes a zero-length buffer, which the
                // length assertion below then stops at.
                return audio.value_or(AudioBuffer(2, 0));
            };
            const AudioBuffer a = stem(1), fillA = stem(2), b = stem(3), fillB = stem(4),
                              c = stem(5), fillC = stem(6), ending = stem(13);
            const std::int64_t shortest = std::min(
                {a.frameLength(), fillA.frameLength(), b.frameLength(), fillB.frameLength(),
                 c.frameLength(), fillC.frameLength(), ending.frameLength()});
            // Every later slice reads up to block frames, so all seven stems must be at least that
            // long.
            ASSERT_GE(shortest, block);
            double channelPeak = 0;
            for (const AudioBuffer* audio : {&a, &fillA, &b, &fillB, &c, &fillC, &ending}) {
                channelPeak = std::max(channelPeak, peak(*audio));
            }
            // 0.95 keeps headroom below full scale, and 0.01 is -40 dBFS.
            EXPECT_LT(channelPeak, 0.95) << genre->channelDescriptors()[channel] << " clips";
            EXPECT_GT(channelPeak, 0.01) << genre->channelDescriptors()[channel] << " is silent";
            loudest = std::max(loudest, channelPeak);
            // Only the first channel's parts are compared with one another; the other channels
            // need only sane levels.
            if (channel != 0) continue;

            // The kit channel carries the character of each part.
            EXPECT_GT(difference(a, b, block), 0.3);
            EXPECT_GT(difference(b, c, block), 0.3);
            EXPECT_GT(difference(a, c, block), 0.3);
            // A fill changes the end of its groove and does not fade out before the next bar.
            const std::int64_t lastBeat = block - fpb;
            for (const auto& [fill, groove] :
                 {std::pair{&fillA, &a}, std::pair{&fillB, &b}, std::pair{&fillC, &c}}) {
                // Copies of the last beat alone, so difference compares just that beat and
                // normalises by its own level.
                AudioBuffer fillEnd(2, fpb), grooveEnd(2, fpb);
                fillEnd.setFrameLength(fpb);
                grooveEnd.setFrameLength(fpb);
                for (int ch = 0; ch < 2; ++ch) {
                    std::copy_n(fill->channel(ch) + lastBeat, fpb, fillEnd.channel(ch));
                    std::copy_n(groove->channel(ch) + lastBeat, fpb, grooveEnd.channel(ch));
                }
                EXPECT_GT(difference(fillEnd, grooveEnd, fpb), 0.3);
                // The fill's last beat must keep at least 0.3 of the groove's whole-block RMS, so
                // it cannot fade out before the next bar.
                EXPECT_GT(rms(*fill, lastBeat, block), 0.3 * rms(*groove, 0, block));
            }
            // An ending's last beat has rung out.
            EXPECT_LT(rms(ending, lastBeat, block), 0.1 * rms(ending, 0, fpb));
        }
        // 0.5 is about -6 dBFS, the lowest peak accepted for the style's loudest channel.
        EXPECT_GT(loudest, 0.5) << "the loudest stem peaks near -3 dBFS";
    }
}

// An ending is the last thing heard, its channels together: where it falls below -60 dBFS for
// good (where a rendering's ring-out ends) it has died away, its last 10 ms below -50 dBFS,
// rather than stopping while a cymbal still rings.
TEST_F(ContentPackTest, EveryEndingDiesAwayBeforeItsRingOutEnds) {
    constexpr std::int64_t kLast = 441;  // 10 ms
    // -60 dBFS as an amplitude is 0.001, and the -50 dBFS threshold below is about 0.00316.
    const float floor = std::pow(10.0f, -60.0f / 20.0f);
    const double quiet = std::pow(10.0, -50.0 / 20.0);
    for (const auto& [genre, style] : styles()) {
        SCOPED_TRACE("style " + std::to_string(style->number()));
        // Endings of all channels are summed into one stereo mix, which grows to fit the longest
        // so none is cut.
        AudioBuffer mix(2, 0);
        for (std::size_t channel = 0; channel + 1 < genre->channelDescriptors().size(); ++channel) {
            const auto path =
                ContentLayout::stemPath(*genre, channel, ContentLayout::stemIndex(*style, 13));
            const auto ending = AudioFileReader::readAll(*path);
            ASSERT_TRUE(ending && ending->channelCount() == 2) << *path;
            // Only the mix's current frames are copied; the rest of the longer buffer must read as
            // zero before the sum adds into it.
            if (ending->frameLength() > mix.frameLength()) {
                AudioBuffer longer(2, ending->frameLength());
                longer.setFrameLength(ending->frameLength());
                for (int c = 0; c < 2; ++c)
                    std::copy_n(mix.channel(c), mix.frameLength(), longer.channel(c));
                mix = std::move(longer);
            }
            for (int c = 0; c < 2; ++c) {
                for (std::int64_t i = 0; i < ending->frameLength(); ++i)
                    mix.channel(c)[i] += ending->channel(c)[i];
            }
        }
        // Walks back over frames where both channels sit below the floor, so end lands just after
        // the last audible frame, or at 0 for a silent mix.
        std::int64_t end = mix.frameLength();
        while (end > 0 && std::abs(mix.channel(0)[end - 1]) < floor &&
               std::abs(mix.channel(1)[end - 1]) < floor) {
            --end;
        }
        double last = 0;
        for (int c = 0; c < 2; ++c) {
            // The window is the 441 frames before end, clamped at frame 0 for short mixes.
            for (std::int64_t i = std::max<std::int64_t>(end - kLast, 0); i < end; ++i)
                last = std::max(last, static_cast<double>(std::abs(mix.channel(c)[i])));
        }
        EXPECT_LT(last, quiet) << "the ring-out ends at " << end << " of " << mix.frameLength()
                               << " frames, at " << 20.0 * std::log10(last) << " dBFS";
    }
}

}  // namespace
}  // namespace korvane
