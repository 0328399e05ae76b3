/*
 * Builds the whole content pack from a catalogue source. PackGenerator::run loads the source and
 * the genre catalogue, then plans every style (its sheet, kit, voice-to-channel split and frames
 * per beat) and rejects any inconsistency before any audio is made. It queues audio jobs: stems
 * and metronome files per style, each distinct silence file once, and each cymbal id once. It then
 * writes the descriptors, artwork, demo documents, groove guides and texts on the calling thread,
 * and afterwards runs the audio jobs on a pool of threads. Every file written is recorded in
 * WrittenFiles, which at the end drives removal of files left by an earlier run and the new
 * manifest.
 */
#include "PackGenerator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "DemoDocument.h"
#include "DrumKit.h"
#include "GuideWriter.h"
#include "PackSource.h"
#include "PatternSheet.h"
#include "PlistWriter.h"
#include "Prng.h"
#include "StemRenderer.h"
#include "StyleArtwork.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/TimeSignature.h"
#include "platform/audio/AacEncoder.h"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// This is 2,646,000 frames, and a style's tempo must divide it. Example: 120 BPM gives 22,050
// frames per beat, while 128 BPM leaves a remainder and is rejected.
constexpr std::uint32_t kFramesPerMinute = 44100 * 60;
// Peaks before encoding; AAC adds a little on sharp transients, so the decoded stems land
// around -3 dBFS and never clip.
constexpr double kStemPeak = 0.5623;    // -5 dBFS
constexpr double kCymbalPeak = 0.4467;  // -7 dBFS
// A list of every path written, one per line, kept in the resources folder from one run to the
// next.
constexpr const char* kManifestName = ".korvane-pack-files";
// This kit plays the metronome, count-in and cymbal files whatever kit a style's sheet names.
constexpr const char* kDefaultKit = "studio";

// Stem file index (1 to 13) → the part it plays. Indices 7 to 12 are the one-beat grooves and
// the unused slots between them; they repeat the grooves and fills of 1 to 6.
constexpr std::array<PatternSheet::Part, 7> kPartOfIndex{
    PatternSheet::Part::kGrooveA, PatternSheet::Part::kFillA,   PatternSheet::Part::kGrooveB,
    PatternSheet::Part::kFillB,   PatternSheet::Part::kGrooveC, PatternSheet::Part::kFillC,
    PatternSheet::Part::kEnding};
// The ending's file index. Its file is encoded from the seventh part rather than following on from
// files 1 to 6.
constexpr std::uint32_t kEndingIndex = 13;

// Holds everything a style's audio jobs need, fixed before any job starts. genre and style point
// into the catalogue and kit into run's kit cache, so all three must outlive the jobs.
struct StylePlan {
    const VXGenre* genre = nullptr;
    const VXStyle* style = nullptr;
    // Styles of one top-level genre share this value; it is passed to the style artwork.
    int hue = 0;
    PatternSheet sheet;
    std::vector<std::vector<DrumVoice>> channelVoices;  // per instrument channel
    std::uint32_t framesPerBeat = 0;
    const DrumKit* kit = nullptr;
};

// Collects what the run wrote, from any worker.
class WrittenFiles {
  public:
    // `duplicate`: a second name for a file already counted.
    void add(const fs::path& file, bool duplicate = false) {
        // Paths are normalised, so the same file reached two ways counts once. A duplicate goes
        // into both sets, so it still appears in the manifest but is left out of the byte total.
        std::lock_guard lock(m_mutex);
        m_files.insert(file.lexically_normal().string());
        if (duplicate) m_duplicates.insert(file.lexically_normal().string());
    }
    // Returns a copy taken under the lock, so the caller can iterate while workers keep adding.
    std::set<std::string> files() const {
        std::lock_guard lock(m_mutex);
        return m_files;
    }
    bool isDuplicate(const std::string& file) const {
        std::lock_guard lock(m_mutex);
        return m_duplicates.count(file) != 0;
    }

  private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_files;
    std::set<std::string> m_duplicates;
};

// Creates every missing folder above the file. On failure it puts the folder and the reason into
// `error` and returns false.
bool makeParent(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) error = file.parent_path().string() + ": " + ec.message();
    return !ec;
}

// The file is recorded only after the encoder reports success, so a failed encode never enters the
// manifest.
bool encode(const AudioBuffer& audio, const fs::path& file, int bitRate, WrittenFiles& written,
            std::string& error) {
    if (!makeParent(file, error)) return false;
    if (!encodeM4a(audio, file, &error, bitRate)) return false;
    written.add(file);
    return true;
}

bool writeText(const std::string& text, const fs::path& file, WrittenFiles& written,
               std::string& error) {
    if (!makeParent(file, error)) return false;
    // The text is written to a ".part" file and then renamed over the final name. Readers never
    // see a half-written file, and any earlier version stays in place until the new one is
    // complete.
    fs::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            error = temporary.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        return false;
    }
    written.add(file);
    return true;
}

// A second name for a file with the same audio: a hard link where the file system has them,
// else a copy. Encoding replaces files by renaming, so a later run never writes through a link.
bool duplicate(const fs::path& from, const fs::path& to, WrittenFiles& written,
               std::string& error) {
    std::error_code ec;
    // The old name is removed first because creating a hard link fails when the target already
    // exists. A missing target is harmless, since the next call overwrites the error code.
    fs::remove(to, ec);
    fs::create_hard_link(from, to, ec);
    if (ec) {
        ec.clear();
        // This fallback runs only when linking fails.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        error = to.string() + ": " + ec.message();
        return false;
    }
    written.add(to, true);
    return true;
}

// Returns the largest absolute sample over all channels, or 0 for an empty or silent buffer.
double peakOf(const AudioBuffer& buffer) {
    double peak = 0;
    for (int c = 0; c < buffer.channelCount(); ++c) {
        const float* samples = buffer.channel(c);
        for (std::int64_t i = 0; i < buffer.frameLength(); ++i) {
            peak = std::max(peak, static_cast<double>(std::abs(samples[i])));
        }
    }
    return peak;
}

void scale(AudioBuffer& buffer, double gain) {
    for (int c = 0; c < buffer.channelCount(); ++c) {
        float* samples = buffer.channel(c);
        for (std::int64_t i = 0; i < buffer.frameLength(); ++i) {
            samples[i] = static_cast<float>(samples[i] * gain);
        }
    }
}

// A look-ahead peak limiter: the gain ramps down over 2 ms before a peak that would pass
// `ceiling` and recovers over about 60 ms, so big unison hits (endings, fill climaxes) keep their
// shape while the grooves around them stay untouched.
void limitPeaks(AudioBuffer& buffer, double ceiling) {
    const std::int64_t n = buffer.frameLength();
    if (n == 0) return;
    // 88 frames is 2 ms at 44.1 kHz. The release coefficient closes about 63 % of the remaining
    // gap to unity every 60 ms (2,646 frames).
    constexpr std::int64_t kLookahead = 88;
    const double release = 1.0 - std::exp(-1.0 / (0.06 * 44100.0));
    std::vector<double> gain(static_cast<std::size_t>(n));
    bool needed = false;
    // First pass: each frame's gain is what that frame would need on its own, and 1 where no
    // channel passes the ceiling. Example: a sample of 0.8 against a 0.5623 ceiling needs 0.703.
    for (std::int64_t i = 0; i < n; ++i) {
        double level = 0;
        for (int c = 0; c < buffer.channelCount(); ++c) {
            level = std::max(level, static_cast<double>(std::abs(buffer.channel(c)[i])));
        }
        gain[static_cast<std::size_t>(i)] = level > ceiling ? ceiling / level : 1.0;
        needed = needed || level > ceiling;
    }
    // If no frame passes the ceiling, the buffer is left exactly as it was.
    if (!needed) return;
    // Backwards: reach each peak's gain by the time the peak arrives, ramping over the look-ahead.
    for (std::int64_t i = n - 2; i >= 0; --i) {
        auto& g = gain[static_cast<std::size_t>(i)];
        g = std::min(g, gain[static_cast<std::size_t>(i + 1)] + 1.0 / kLookahead);
    }
    // Forwards: recover smoothly after the peak.
    double current = gain[0];
    for (std::int64_t i = 0; i < n; ++i) {
        const double target = gain[static_cast<std::size_t>(i)];
        // Drops are taken at once, because the backward pass has already ramped them; rises follow
        // the release curve. The min keeps every frame at or below the gain it needs.
        current = target < current ? target : current + (1.0 - current) * release;
        current = std::min(current, target);
        for (int c = 0; c < buffer.channelCount(); ++c) {
            buffer.channel(c)[i] = static_cast<float>(buffer.channel(c)[i] * current);
        }
    }
}

// Maps a genre's cymbal ids 1 to 4 to the cymbal voices. Any other id has no voice, and run
// rejects it while planning.
std::optional<DrumVoice> cymbalVoice(std::int64_t id) {
    switch (id) {
        case 1:
            return DrumVoice::kCymbalBright;
        case 2:
            return DrumVoice::kCymbalDark;
        case 3:
            return DrumVoice::kCymbalChina;
        case 4:
            return DrumVoice::kCymbalSizzle;
        default:
            return std::nullopt;
    }
}

// Splits a sheet's voices over a genre's channels: a voice goes to the later channel that claims
// it, kit pieces nobody claims go to the first channel.
std::optional<std::vector<std::vector<DrumVoice>>> assignVoices(const PatternSheet& sheet,
                                                                const VXGenre& genre,
                                                                const PackSource& source,
                                                                std::string& error) {
    const auto& descriptors = genre.channelDescriptors();
    const std::size_t channels = descriptors.size() - 1;  // the last is the metronome
    // A genre whose only descriptor is the metronome has no instrument channels.
    if (channels == 0) {
        error = "genre \"" + genre.name() + "\" has no instrument channels";
        return std::nullopt;
    }
    std::vector<std::vector<DrumVoice>> result(channels);
    for (DrumVoice voice : sheet.voices()) {
        std::optional<std::size_t> channel;
        // Channels 1 onwards are checked in order against the source's claims, and the first
        // channel listing the voice wins. Claims for channel 0 are never checked; it only receives
        // kit pieces that no other channel claimed.
        for (std::size_t c = 1; c < channels && !channel; ++c) {
            const auto claimed = source.channelVoices().find(descriptors[c]);
            if (claimed != source.channelVoices().end() &&
                std::find(claimed->second.begin(), claimed->second.end(), voice) !=
                    claimed->second.end()) {
                channel = c;
            }
        }
        if (!channel && drumVoiceInfo(voice).kitPiece) channel = 0;
        // Hand percussion that no channel claims fails the style rather than being left out.
        if (!channel) {
            error = "voice " + std::string(drumVoiceInfo(voice).name) +
                    " has no channel in genre \"" + genre.name() + "\"";
            return std::nullopt;
        }
        result[*channel].push_back(voice);
    }
    // Every instrument channel must get at least one voice, otherwise the style fails.
    for (std::size_t c = 0; c < channels; ++c) {
        if (result[c].empty()) {
            error =
                "channel " + descriptors[c] + " of genre \"" + genre.name() + "\" plays nothing";
            return std::nullopt;
        }
    }
    return result;
}

// Every stem of one style: each part rendered per channel, levelled together, encoded.
bool generateStems(const StylePlan& plan, int bitRate, WrittenFiles& written, std::string& error) {
    const std::uint32_t beats = plan.style->beatCount();
    // One block plus a beat of ring-out, so a read that starts a little late still has audio.
    const std::int64_t blockFrames = static_cast<std::int64_t>(beats + 1) * plan.framesPerBeat;
    const std::size_t channels = plan.channelVoices.size();

    std::vector<std::vector<AudioBuffer>> stems(kPartOfIndex.size());
    double groovePeak = 0;
    for (std::size_t p = 0; p < kPartOfIndex.size(); ++p) {
        const auto part = kPartOfIndex[p];
        // Each part's seed comes only from the style number and the part name, so the same part is
        // performed the same way on every run.
        const auto seed = Prng::seedFrom("style " + std::to_string(plan.style->number()) + " " +
                                         std::string(PatternSheet::partName(part)));
        // All channels of a part are rendered from this one set of placed hits, so their strokes
        // line up when the channels play together.
        const auto placed = StemRenderer::perform(plan.sheet.hits(part), plan.framesPerBeat,
                                                  plan.sheet.humanizeMs(), seed);
        // An ending is the last thing heard: it holds its strokes until they have died away
        // rather than stopping while a cymbal still rings.
        const std::int64_t frames =
            part == PatternSheet::Part::kEnding
                ? std::max(blockFrames, StemRenderer::ringEnd(placed, *plan.kit))
                : blockFrames;
        const bool groove = part == PatternSheet::Part::kGrooveA ||
                            part == PatternSheet::Part::kGrooveB ||
                            part == PatternSheet::Part::kGrooveC;
        for (std::size_t c = 0; c < channels; ++c) {
            stems[p].push_back(
                StemRenderer::render(placed, plan.channelVoices[c], *plan.kit, frames));
            // Only groove stems feed the style's reference peak.
            if (groove) groovePeak = std::max(groovePeak, peakOf(stems[p].back()));
        }
    }
    // A zero peak would make the scale factor below a division by zero.
    if (groovePeak <= 0) {
        error = "style " + std::to_string(plan.style->number()) + " has silent grooves";
        return false;
    }
    // One gain for the whole style keeps its parts and channels in balance; the grooves set it,
    // and the limiter holds the bigger fills and endings to the same peak.
    for (auto& part : stems) {
        for (auto& stem : part) {
            // Example: a groove peak of 0.9 scales every stem by 0.5623 / 0.9 ≈ 0.625. Grooves
            // then peak at exactly -5 dBFS, and only louder fills and endings reach the limiter.
            scale(stem, kStemPeak / groovePeak);
            limitPeaks(stem, kStemPeak);
        }
    }

    for (std::size_t c = 0; c < channels; ++c) {
        auto pathOf = [&](std::uint32_t fileIndex) {
            return *ContentLayout::stemPath(*plan.genre, c,
                                            ContentLayout::stemIndex(*plan.style, fileIndex));
        };
        // Files 1 to 6 are groove A, fill A, groove B, fill B, groove C and fill C. File 13 is the
        // ending, and files 7 to 12 are second names for 1 to 6.
        for (std::uint32_t fileIndex = 1; fileIndex <= 6; ++fileIndex) {
            if (!encode(stems[fileIndex - 1][c], pathOf(fileIndex), bitRate, written, error)) {
                return false;
            }
        }
        if (!encode(stems[6][c], pathOf(kEndingIndex), bitRate, written, error)) return false;
        // The duplicates come after the encodes, so their source files already exist.
        for (std::uint32_t fileIndex = 7; fileIndex <= 12; ++fileIndex) {
            if (!duplicate(pathOf(fileIndex - 6), pathOf(fileIndex), written, error)) return false;
        }
    }
    return true;
}

// Clicks on every beat with the first of each bar accented; the count-in (which shares the
// ending file) is a bar of stick clicks. Lengths are exact: the engine reads them whole.
bool generateMetronome(const StylePlan& plan, const ContentLayout& layout, const DrumKit& kit,
                       int bitRate, WrittenFiles& written, std::string& error) {
    const std::uint32_t fpb = plan.framesPerBeat;
    const std::uint32_t block = plan.style->beatCount();
    // The block is treated as two bars. For an 8-beat block a bar is 4 beats, so beats 0 and 4
    // carry the accent.
    const std::uint32_t bar = block / 2;
    auto clicks = [&](std::uint32_t beats, DrumVoice accent, DrumVoice plain,
                      double plainVelocity) {
        std::vector<PlacedHit> hits;
        for (std::uint32_t beat = 0; beat < beats; ++beat) {
            const bool first = beat % bar == 0;
            hits.push_back({first ? accent : plain, static_cast<std::int64_t>(beat) * fpb,
                            first ? 1.0 : plainVelocity, static_cast<int>(beat % 2)});
        }
        // The length is exactly beats × frames per beat, with no ring-out beat as the stems have.
        return StemRenderer::render(hits, {accent, plain}, kit,
                                    static_cast<std::int64_t>(beats) * fpb);
    };
    const auto number = plan.style->number();
    // Stops at the first failure. The order is the two-bar clicks, then the one-bar count-in of
    // sticks (the first at full velocity, the rest at 0.75), then a single click.
    return encode(clicks(block, DrumVoice::kClickAccent, DrumVoice::kClick, 1.0),
                  layout.metronomeTwoBarPath(number), bitRate, written, error) &&
           encode(clicks(bar, DrumVoice::kSticks, DrumVoice::kSticks, 0.75),
                  layout.countInPath(number), bitRate, written, error) &&
           encode(clicks(1, DrumVoice::kClick, DrumVoice::kClick, 1.0),
                  layout.metronomeOneBeatPath(number), bitRate, written, error);
}

// A crash hit long enough for the longest block of any style, so one take serves every tempo:
// the engine reads a block's length from the top, and a shorter file would cut the crash short.
bool generateCymbal(DrumVoice voice, std::int64_t frames, const fs::path& file, const DrumKit& kit,
                    int bitRate, WrittenFiles& written, std::string& error) {
    AudioBuffer crash = StemRenderer::render({{voice, 0, 1.0, 0}}, {voice}, kit, frames);
    const double peak = peakOf(crash);
    // The crash is normalised to -7 dBFS by its own peak. A silent render is left as it is instead
    // of being divided by zero.
    if (peak > 0) scale(crash, kCymbalPeak / peak);
    return encode(crash, file, bitRate, written, error);
}

bool generateSilence(const StylePlan& plan, const fs::path& file, int bitRate,
                     WrittenFiles& written, std::string& error) {
    // Exactly one block: the engine takes its beat length from this file.
    const std::int64_t frames =
        static_cast<std::int64_t>(plan.style->beatCount()) * plan.framesPerBeat;
    AudioBuffer silence(2, frames, 44100.0);
    silence.setFrameLength(frames);
    return encode(silence, file, bitRate, written, error);
}

// Writes the first `count` demo documents of a style or genre, each in `style`, from the
// arrangements named for them.
bool writeDemos(const std::vector<VXTrackSample>& samples, std::size_t count,
                const std::vector<std::string>& arrangements, const VXGenre& genre,
                const VXStyle& style, const PackSource& source, const fs::path& resources,
                WrittenFiles& written, std::string& error) {
    // The title starts empty and is set for each document. The fifth field is half the style's
    // beat count, and the last is the number of instrument channels (the descriptors minus the
    // metronome).
    DemoDocument::Context context{"",
                                  source.demoAuthor(),
                                  genre.name(),
                                  style.number(),
                                  static_cast<int>(style.beatCount() / 2),
                                  genre.channelDescriptors().size() - 1};
    for (std::size_t i = 0; i < count; ++i) {
        // Having fewer arrangements than documents requested is an error, reported with the
        // sample's title; the document is not skipped.
        if (i >= arrangements.size()) {
            error =
                "\"" + genre.name() + "\": demo \"" + samples[i].title() + "\" has no arrangement";
            return false;
        }
        const std::string* arrangement = source.arrangement(arrangements[i]);
        if (!arrangement) {
            error = "no arrangement named " + arrangements[i];
            return false;
        }
        context.title = samples[i].title();
        auto document = DemoDocument::build(*arrangement, context, &error);
        if (!document) return false;
        const fs::path file = ContentLayout::demoPath(resources, samples[i].fileName());
        // Each document is written as JSON indented by 2 with a trailing newline, through
        // writeText's rename.
        if (!writeText(document->dump(2) + "\n", file, written, error)) return false;
    }
    return true;
}

// Removes what an earlier run wrote and this one did not (a style or genre taken out).
void removeStale(const fs::path& manifest, const std::set<std::string>& current) {
    // A missing manifest reads as empty, so a first run removes nothing. Removal errors are
    // ignored.
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !current.count(line)) {
            std::error_code ec;
            fs::remove(line, ec);
        }
    }
}

}  // namespace

// Keeps a reference to `log`, so the stream must outlive the generator.
PackGenerator::PackGenerator(Options options, std::ostream& log)
    : m_options(std::move(options)), m_log(log) {}

bool PackGenerator::run() {
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    auto fail = [&](const std::string& why) {
        m_log << "korvane-content-gen: " << why << "\n";
        return false;
    };

    auto source = PackSource::load(m_options.catalogue, &error);
    if (!source) return fail(error);

    StorageRoots roots;
    roots.resources = fs::absolute(m_options.resources).lexically_normal();
    roots.library = fs::absolute(m_options.library).lexically_normal();
    std::ostringstream warnings;
    // Any warning the catalogue reports while reading the descriptor fails the whole run.
    const GenreCatalogue catalogue(roots, source->descriptor(), warnings);
    if (!warnings.str().empty()) return fail(warnings.str());
    const ContentLayout& layout = catalogue.layout();

    // Plan every style and check it against the catalogue before any audio is made.
    std::map<std::string, std::unique_ptr<DrumKit>> kits;
    // Builds each kit once per name and caches it. An unknown name returns null and leaves an
    // empty slot, so a later lookup of that name tries again.
    auto kitNamed = [&](const std::string& name) -> const DrumKit* {
        auto& kit = kits[name];
        if (!kit) {
            auto tuning = KitTuning::named(name);
            if (!tuning) return nullptr;
            kit = std::make_unique<DrumKit>(*tuning);
        }
        return kit.get();
    };
    // The studio kit serves the metronome and cymbal jobs of every style.
    const DrumKit* studio = kitNamed(kDefaultKit);

    std::vector<StylePlan> plans;
    int hue = 0;
    for (const auto& top : catalogue.genres()) {
        for (const auto& genre : top->subGenres()) {
            if (genre->styles().empty())
                return fail("genre \"" + genre->name() + "\" has no styles");
            for (const auto& style : genre->styles()) {
                const std::string label = "style " + std::to_string(style->number());
                const auto* extras = source->style(style->number());
                if (!extras) return fail(label + " has no sources");
                auto sheet = PatternSheet::load(extras->patternFile, &error);
                if (!sheet) return fail(error);
                // The sheet's meter must equal the display name of the catalogue's time signature;
                // "12/8" must match "12/8" exactly.
                if (sheet->meter() != timesignature::displayName(style->timeSignature())) {
                    return fail(extras->patternFile.string() + ": meter " + sheet->meter() +
                                " but " + label + " is in " +
                                timesignature::displayName(style->timeSignature()));
                }
                if (style->bpm() == 0 || kFramesPerMinute % style->bpm() != 0) {
                    return fail(label + ": " + std::to_string(style->bpm()) +
                                " BPM gives no whole number of frames per beat at 44.1 kHz");
                }
                StylePlan plan;
                plan.genre = genre.get();
                plan.style = style.get();
                plan.hue = hue;
                plan.framesPerBeat = kFramesPerMinute / static_cast<std::uint32_t>(style->bpm());
                plan.kit = kitNamed(sheet->kit());
                if (!plan.kit)
                    return fail(extras->patternFile.string() + ": unknown kit " + sheet->kit());
                auto voices = assignVoices(*sheet, *genre, *source, error);
                if (!voices) return fail(label + ": " + error);
                plan.channelVoices = std::move(*voices);
                plan.sheet = std::move(*sheet);
                plans.push_back(std::move(plan));
            }
            // Cymbal ids are checked here so the job setup below can dereference cymbalVoice
            // without checking again.
            for (std::int64_t id : genre->cymbalIds()) {
                if (!cymbalVoice(id)) {
                    return fail("genre \"" + genre->name() + "\": no cymbal has id " +
                                std::to_string(id));
                }
            }
        }
        // The hue advances once per top-level genre, after all of its sub-genres.
        ++hue;
    }
    if (plans.empty()) return fail("the catalogue has no styles in sub-genres");

    WrittenFiles written;
    std::vector<std::function<bool(std::string&)>> jobs;
    const int bitRate = m_options.bitRate;
    // This sets the cymbal file length. Example: a 12-beat style at 60 BPM gives 13 × 44,100
    // frames.
    std::int64_t longestBlock = 0;  // frames, with a beat of margin
    for (const auto& plan : plans) {
        longestBlock =
            std::max(longestBlock,
                     static_cast<std::int64_t>(plan.style->beatCount() + 1) * plan.framesPerBeat);
    }
    std::set<fs::path> silences;
    // Cymbal files differ only in name: each id is rendered and encoded once, then copied.
    std::map<std::int64_t, std::vector<fs::path>> cymbals;
    // The jobs capture each plan by reference, so `plans` must not change size until the workers
    // finish.
    for (const auto& plan : plans) {
        jobs.emplace_back([&plan, bitRate, &written](std::string& e) {
            return generateStems(plan, bitRate, written, e);
        });
        jobs.emplace_back([&plan, &layout, studio, bitRate, &written](std::string& e) {
            return generateMetronome(plan, layout, *studio, bitRate, written, e);
        });
        const fs::path silence = layout.silencePath(*plan.style);
        // Styles that share a silence path get a single job, rendered from the first plan that
        // uses it.
        if (silences.insert(silence).second) {
            jobs.emplace_back([&plan, silence, bitRate, &written](std::string& e) {
                return generateSilence(plan, silence, bitRate, written, e);
            });
        }
        for (std::int64_t id : plan.genre->cymbalIds()) {
            auto& files = cymbals[id];
            const fs::path file = layout.cymbalPath(id, *plan.style);
            // Each id collects its distinct paths across all genres. The first path is rendered
            // and the rest become duplicates of it.
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
        }
    }
    for (const auto& [id, files] : cymbals) {
        const DrumVoice voice = *cymbalVoice(id);
        jobs.emplace_back([voice, files = files, longestBlock, studio, bitRate,
                           &written](std::string& e) {
            if (!generateCymbal(voice, longestBlock, files.front(), *studio, bitRate, written, e)) {
                return false;
            }
            for (std::size_t i = 1; i < files.size(); ++i) {
                if (!duplicate(files.front(), files[i], written, e)) return false;
            }
            return true;
        });
    }

    // Small files first, on this thread, while nothing else runs.
    std::error_code ec;
    // Errors from creating the root folders are not checked here; a real problem shows up when the
    // first file below is written.
    fs::create_directories(roots.resources, ec);
    fs::create_directories(roots.library, ec);
    if (!writeXmlPropertyList(source->descriptor(), layout.genreDescriptorPath(), &error)) {
        return fail(error);
    }
    // The descriptor is recorded only after it has been written successfully.
    written.add(layout.genreDescriptorPath());

    for (const auto& plan : plans) {
        const PngImage image =
            StyleArtwork::draw(plan.sheet, timesignature::displayName(plan.style->timeSignature()),
                               plan.style->bpm(), plan.hue);
        if (!image.save(layout.styleImagePath(*plan.style), &error)) return fail(error);
        written.add(layout.styleImagePath(*plan.style));

        // Planning already failed the run for any style without sources, so extras is never null
        // here.
        const auto* extras = source->style(plan.style->number());
        // The second and every later title of a style share its "b" document.
        const auto& samples = plan.style->trackSamples();
        // Only the first two samples of a style get documents written here.
        if (!writeDemos(samples, std::min<std::size_t>(samples.size(), 2), extras->demos,
                        *plan.genre, *plan.style, *source, roots.resources, written, error)) {
            return fail(error);
        }
    }
    // The groove guides, drawn from the sheets the stems are made of.
    for (const auto& top : catalogue.genres()) {
        for (const auto& genre : top->subGenres()) {
            // Sub-genres that have no PDF path in the layout get no guide.
            const auto file = layout.genrePdfPath(*genre);
            if (!file) continue;
            GuideWriter::Guide guide{genre->name(), top->name(), {}};
            for (const auto& plan : plans) {
                if (plan.genre != genre.get()) continue;
                GuideWriter::Style style{plan.style->number(),
                                         plan.style->bpm(),
                                         timesignature::displayName(plan.style->timeSignature()),
                                         &plan.sheet,
                                         {}};
                // Maps each voice to the descriptor of the channel it was assigned, for the
                // guide's row labels.
                for (std::size_t c = 0; c < plan.channelVoices.size(); ++c) {
                    for (DrumVoice voice : plan.channelVoices[c])
                        style.channelOf[voice] = genre->channelDescriptors()[c];
                }
                guide.styles.push_back(std::move(style));
            }
            if (!writeText(GuideWriter::render(guide), *file, written, error)) return fail(error);
        }
    }
    for (const auto& top : catalogue.genres()) {
        for (const auto& genre : top->subGenres()) {
            const auto& samples = genre->trackSamples();
            const auto* extras = source->genre(genre->name());
            // A genre with no source extras gets an empty arrangement list, which fails as soon as
            // the genre has a demo sample. The genre's documents use its first style, which
            // planning guaranteed exists.
            if (!writeDemos(samples, samples.size(),
                            extras ? extras->demos : std::vector<std::string>{}, *genre,
                            *genre->styles().front(), *source, roots.resources, written, error)) {
                return fail(error);
            }
        }
    }

    const Value& biography = source->biography();
    if (!writeXmlPropertyList(biography, roots.resources / "Biography.plist", &error)) {
        return fail(error);
    }
    written.add(roots.resources / "Biography.plist");
    // Each biography entry that names an image gets a portrait seeded from that name, so the same
    // name draws the same picture.
    for (const auto& entry : biography) {
        const auto image = values::text(entry, "Image");
        if (!image || image->empty()) continue;
        const fs::path file = roots.resources / *image;
        if (!StyleArtwork::portrait(Prng::seedFrom(*image)).save(file, &error)) return fail(error);
        written.add(file);
    }
    {
        // About.html is copied byte for byte from the source's texts folder.
        std::ifstream about(source->folder() / "texts" / "About.html", std::ios::binary);
        if (!about)
            return fail((source->folder() / "texts" / "About.html").string() + ": cannot be read");
        std::ostringstream text;
        text << about.rdbuf();
        if (!writeText(text.str(), roots.resources / "About.html", written, error))
            return fail(error);
    }

    // The audio, on every core.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Uses the requested job count if it is positive, otherwise the core count capped at 8 (and at
    // least 1).
    const auto workers = static_cast<std::size_t>(
        m_options.jobs > 0 ? static_cast<unsigned>(m_options.jobs) : std::min(cores, 8u));
    std::vector<std::string> errors(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Each thread claims the next unclaimed job index. After any failure no new job starts, though
    // jobs already running finish. Each job writes only its own error slot, so `errors` needs no
    // lock.
    auto work = [&] {
        for (std::size_t j; !failed && (j = next.fetch_add(1)) < jobs.size();) {
            if (!jobs[j](errors[j])) failed = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        // w starts at 1 because this thread is also a worker. The jthreads join when the block
        // ends, before `failed` is read.
        for (std::size_t w = 1; w < std::min(workers, jobs.size()); ++w) threads.emplace_back(work);
        work();
    }
    if (failed) {
        for (const auto& e : errors) {
            // Logs every failed job's error, not just the first.
            if (!e.empty()) fail(e);
        }
        return false;
    }

    // Forget files of sources that are gone, then record this run's files.
    const auto files = written.files();
    const fs::path manifest = roots.resources / kManifestName;
    // Stale files are removed only after a fully successful run, so a failed run never deletes
    // earlier output.
    removeStale(manifest, files);
    std::ostringstream list;
    std::uintmax_t bytes = 0;
    for (const auto& file : files) {
        list << file << "\n";
        if (!written.isDuplicate(file)) bytes += fs::file_size(file, ec);
    }
    // The manifest is added to `written` after `files` was copied, so it is not listed in itself.
    if (!writeText(list.str(), manifest, written, error)) return fail(error);

    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Reports the style count, file count, byte total without duplicates, elapsed time and the
    // number of threads actually used.
    m_log << "korvane-content-gen: " << plans.size() << " styles, " << files.size() << " files, "
          << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / 1e6
          << " MB without duplicates, in " << seconds << " s on " << std::min(workers, jobs.size())
          << " threads\n";
    return true;
}

}  // namespace korvane
