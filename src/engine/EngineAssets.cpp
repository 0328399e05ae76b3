/*
 * Turns the selected genre and style into file paths and beat-sized audio slices. Each call works
 * from a snapshot of the selection (genre, style, frames per beat, skip) copied under one mutex.
 * Files are decoded through the shared cache, and slices are faded views into that decoded memory.
 * calculateFramesPerBeat must run after a style is set, or bufferFromFile's slices come out empty.
 * Failures are recorded once per path, with a cause found by reopening the file.
 */
#include "engine/EngineAssets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/BlockFades.h"
#include "engine/Saturating.h"
#include "model/ClickChannel.h"
#include "model/ContentLayout.h"
#include "model/TimeSignature.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrackItem.h"
#include "platform/ThreadRole.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// `count` frames of `file` from `start`, faded only where they cut into the recording: in
// when they start after its first frame, out when they stop before its last. A block that
// starts where its stem starts keeps its first hit whole. Read in place: the block's audio is
// the decoded file's own memory, shared by every block cut from it.
std::shared_ptr<const AudioBuffer> fadedSlice(const std::shared_ptr<const AudioBuffer>& file,
                                              std::int64_t start, std::int64_t count) {
    // With a 10,000-frame file, start 0 and count 4,000 get no fade in and a 256-frame fade out.
    return AudioBuffer::fadedView(file, start, count,
                                  blockFades(start, count, file->frameLength()));
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    return Saturating::multiply(a, b);
}
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return Saturating::add(a, b); }
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    return Saturating::subtract(a, b);
}

}  // namespace

// The cymbal generator starts from a nondeterministic seed; seedCymbalChoice makes the draws
// repeatable.
EngineAssets::EngineAssets(const ContentLayout& layout, DecodedFileCache& files)
    : m_layout(layout), m_files(files), m_cymbalChoice(std::random_device{}()) {}

EngineAssets::Selection EngineAssets::selection() const {
    // Copied under the lock, so a caller sees genre, style and beat values from one consistent
    // moment.
    std::lock_guard lock(m_mutex);
    return m_selection;
}

void EngineAssets::setCurrentGenre(const VXGenre* genre) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    m_selection.genre = genre;
}

void EngineAssets::setCurrentStyle(const VXStyle* style) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    m_selection.style = style;
}

const VXGenre* EngineAssets::currentGenre() const { return selection().genre; }
const VXStyle* EngineAssets::currentStyle() const { return selection().style; }

void EngineAssets::calculateFramesPerBeat() {
    KORVANE_ASSERT_MAIN_THREAD();
    // The decode happens outside the lock, so readers of the selection never wait on it; only the
    // two results are written under the lock.
    const Selection current = selection();
    std::uint32_t framesPerBeat = 0;
    if (current.style != nullptr) {
        // A silence file that cannot be read leaves frames per beat at 0 and is recorded as a
        // fault.
        if (const auto silence = decoded(m_layout.silencePath(*current.style)))
            framesPerBeat = framesPerBeatOf(*silence, *current.style);
    }
    // A genre without a tempo would make this infinite, which no caller can turn into frames.
    const std::int64_t bpm = current.genre != nullptr ? current.genre->bpm() : 0;
    // At 120 BPM the interval is 0.5 seconds.
    const double interval = bpm != 0 ? 60.0 / static_cast<double>(bpm) : 0.0;

    std::lock_guard lock(m_mutex);
    m_selection.framesPerBeat = framesPerBeat;
    m_selection.timeIntervalPerBeat = interval;
}

std::uint32_t EngineAssets::framesPerBeatOf(const AudioBuffer& silence, const VXStyle& style) {
    // Guards the division: a style with no beats reports 0.
    if (style.beatCount() == 0) return 0;
    // Truncating: 88,205 frames over 8 beats gives 11,025, and the 5 left over are dropped.
    const std::int64_t perBeat = silence.frameLength() / style.beatCount();
    // Clamped so a huge file cannot wrap in the 32-bit result.
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(perBeat, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t EngineAssets::framesPerBeat() const { return selection().framesPerBeat; }
double EngineAssets::timeIntervalPerBeat() const { return selection().timeIntervalPerBeat; }

std::int64_t EngineAssets::beatsPerBar() const {
    const VXStyle* style = currentStyle();
    return style != nullptr ? timesignature::beatsPerBarIn(style->beatCount()) : 0;
}

std::int64_t EngineAssets::numberOfChannels() const {
    const VXGenre* genre = currentGenre();
    return genre != nullptr ? static_cast<std::int64_t>(genre->channelDescriptors().size()) : 0;
}

std::int64_t EngineAssets::metronomeIndex() const {
    const VXGenre* genre = currentGenre();
    return genre != nullptr ? clickChannelOf(*genre) : -1;
}

std::int64_t EngineAssets::framesToSkip() const { return selection().framesToSkip; }

// Not limited to the main thread, unlike the genre and style setters.
void EngineAssets::setFramesToSkip(std::int64_t frames) {
    std::lock_guard lock(m_mutex);
    m_selection.framesToSkip = frames;
}

std::string EngineAssets::fileExtensionForSelectedGenre() const {
    const VXStyle* style = currentStyle();
    if (style == nullptr) return {};
    return ContentLayout::tempoTag(style->bpm(), style->timeSignature());
}

std::string EngineAssets::timeSignatureForSelectedStyle() const {
    const VXStyle* style = currentStyle();
    return style != nullptr ? timesignature::fileTag(style->timeSignature()) : std::string();
}

std::optional<fs::path> EngineAssets::assetPathForChannel(std::size_t channel,
                                                          const VXTrackItem& trackItem) const {
    return assetPathForChannel(channel, trackItem.key(), trackItem.blockType(),
                               trackItem.beatCount());
}

std::optional<fs::path> EngineAssets::assetPathForChannel(std::size_t channel, int key,
                                                          int blockType,
                                                          std::uint32_t beats) const {
    const Selection current = selection();
    // Both parts of the selection are needed: the genre names the stems and the style picks the
    // file index.
    if (current.genre == nullptr || current.style == nullptr) return std::nullopt;
    // The click channel ignores the key and uses the metronome files.
    if (static_cast<std::int64_t>(channel) == clickChannelOf(*current.genre)) {
        return metronomeFile(blockType, beats);
    }
    // Fills and endings pick their file by block type and every other block picks by its key; both
    // also use the beat count.
    const int fileIndex =
        VXBlockTypeMapper::blockTypeIsFill(blockType) || blockType == kBlockTypeEnding
            ? VXBlockTypeMapper::fileIndexForBlockType(blockType, beats)
            : VXBlockTypeMapper::fileIndexForKeyType(key, beats);
    return ContentLayout::stemPath(
        *current.genre, channel,
        ContentLayout::stemIndex(*current.style, static_cast<std::uint32_t>(fileIndex)));
}

bool EngineAssets::validateFillForTrackItem(const VXTrackItem& trackItem,
                                            const fs::path& atPath) const {
    return validateFill(trackItem.blockType(), atPath);
}

bool EngineAssets::validateFill(int blockType, const fs::path& atPath) {
    // A block that is not a fill is never valid, whatever the path.
    if (!VXBlockTypeMapper::blockTypeIsFill(blockType)) return false;
    std::error_code ignored;
    // The error_code overload makes a filesystem error read as false instead of throwing.
    return fs::exists(atPath, ignored);
}

std::optional<fs::path> EngineAssets::metronomeFileForTrackItem(
    const VXTrackItem& trackItem) const {
    return metronomeFile(trackItem.blockType(), trackItem.beatCount());
}

std::optional<fs::path> EngineAssets::metronomeFile(int blockType, std::uint32_t beats) const {
    const VXStyle* style = currentStyle();
    if (style == nullptr) return std::nullopt;
    // Checked first, so a one-beat block that is not a fill takes the one-beat file even when its
    // type is the ending.
    if (beats == 1 && !VXBlockTypeMapper::blockTypeIsFill(blockType)) {
        return m_layout.metronomeOneBeatPath(style->number());
    }
    if (blockType == kBlockTypeEnding) return m_layout.metronomeEndingPath(style->number());
    return m_layout.metronomeTwoBarPath(style->number());
}

std::optional<fs::path> EngineAssets::assetPathForCymbals() {
    // The generator is shared, so it is drawn under the lock; the path is built after unlocking.
    std::unique_lock lock(m_mutex);
    const Selection current = m_selection;
    if (current.genre == nullptr || current.style == nullptr) return std::nullopt;
    const auto& ids = current.genre->cymbalIds();
    if (ids.empty()) return std::nullopt;
    // With three cymbals, the draw modulo 3 picks index 0, 1 or 2.
    const std::uint32_t draw = static_cast<std::uint32_t>(m_cymbalChoice());
    lock.unlock();
    return m_layout.cymbalPath(ids[draw % ids.size()], *current.style);
}

std::optional<fs::path> EngineAssets::assetPathForSilence() const {
    const VXStyle* style = currentStyle();
    if (style == nullptr) return std::nullopt;
    return m_layout.silencePath(*style);
}

std::shared_ptr<const AudioBuffer> EngineAssets::bufferFromFile(
    const std::optional<fs::path>& path, std::int64_t startBeat, std::int64_t trimEndBeats,
    bool flipTrim, std::int64_t beatCount, [[maybe_unused]] bool isDrums) {
    // No path and an undecodable file both give nullptr; decoded has already recorded the fault.
    if (!path) return nullptr;
    const Selection current = selection();
    const std::shared_ptr<const AudioBuffer> file = decoded(*path);
    if (!file) return nullptr;

    const std::int64_t framesPerBeat = current.framesPerBeat;
    // Worked example at 11,025 frames per beat: beatCount 8, startBeat 2 and trimEndBeats 1 give 5
    // beats and 55,125 requested frames.
    const std::int64_t beats =
        saturatingSubtract(saturatingSubtract(beatCount, startBeat), trimEndBeats);
    // When no beats remain the request is 0 frames, which yields an empty slice rather than
    // nullptr.
    const std::int64_t requested = beats > 0 ? saturatingMultiply(framesPerBeat, beats) : 0;
    std::int64_t start = 0;
    if (flipTrim) {
        const std::int64_t blockBeats = current.style != nullptr ? current.style->beatCount() : 0;
        // Flipped, the slice ends where the style's block ends: with 8 beats per block it starts
        // at 88,200 − 55,125 = 33,075. Unflipped, it starts at 2 × 11,025 = 22,050.
        start = saturatingSubtract(saturatingMultiply(blockBeats, framesPerBeat), requested);
    } else {
        start = saturatingMultiply(startBeat, framesPerBeat);
    }
    start = saturatingAdd(start, current.framesToSkip);
    // A slice that would begin before the file (a fill longer than a block) begins at its start.
    start = std::max<std::int64_t>(start, 0);
    const std::int64_t available = std::max<std::int64_t>(file->frameLength() - start, 0);
    // Cut at the file's end, so a short file gives a short slice, and a start past the end gives 0
    // frames.
    const std::int64_t count = std::min(requested, available);

    return fadedSlice(file, start, count);
}

std::shared_ptr<const AudioBuffer> EngineAssets::ringOutBufferFromFile(
    const std::optional<fs::path>& path, std::int64_t startBeat, std::int64_t beatCount) {
    if (!path) return nullptr;
    const Selection current = selection();
    const std::shared_ptr<const AudioBuffer> file = decoded(*path);
    if (!file) return nullptr;
    const std::int64_t framesPerBeat = current.framesPerBeat;
    const std::int64_t beats = saturatingSubtract(beatCount, startBeat);
    // The block's own frames: the slice is never shorter than this unless the file ends first.
    const std::int64_t block = beats > 0 ? saturatingMultiply(framesPerBeat, beats) : 0;
    const std::int64_t start = std::max<std::int64_t>(
        saturatingAdd(saturatingMultiply(startBeat, framesPerBeat), current.framesToSkip), 0);
    const std::int64_t available = std::max<std::int64_t>(file->frameLength() - start, 0);
    // -60 dBFS: below it the tail is inaudible under any drum mix.
    constexpr float kRingFloor = 0.001f;
    // Scans back from the file's end while every channel's sample is below the floor, never going
    // below the block's end.
    std::int64_t ring = available;
    const auto quiet = [&](std::int64_t frame) {
        for (int c = 0; c < file->channelCount(); ++c) {
            if (std::fabs(file->channel(c)[start + frame]) >= kRingFloor) return false;
        }
        return true;
    };
    while (ring > block && quiet(ring - 1)) --ring;
    // The closing fade falls on frames already below the floor.
    if (ring > block) ring = saturatingAdd(ring, kBlockFadeFrames);
    // When the tail is quiet all the way back to the block, this is just the block's frames.
    const std::int64_t count = std::min(std::max(ring, block), available);

    return fadedSlice(file, start, count);
}

void EngineAssets::checkStemHoldsSlice(const fs::path& path, std::int64_t startBeat,
                                       std::int64_t trimEndBeats, bool flipTrim,
                                       std::int64_t beatCount) {
    const Selection current = selection();
    // Looked up directly, so an unreadable file is skipped here rather than recorded.
    const std::shared_ptr<const AudioBuffer> file = m_files.file(path);
    if (!file || current.style == nullptr) return;
    const std::int64_t framesPerBeat = current.framesPerBeat;
    // The style's whole block in frames; framesToSkip is not applied, so this checks the stem's
    // own layout.
    const std::int64_t blockFrames = saturatingMultiply(current.style->beatCount(), framesPerBeat);
    const std::int64_t beats =
        saturatingSubtract(saturatingSubtract(beatCount, startBeat), trimEndBeats);
    if (beats <= 0) return;
    const std::int64_t requested = saturatingMultiply(framesPerBeat, beats);
    const std::int64_t start = flipTrim ? saturatingSubtract(blockFrames, requested)
                                        : saturatingMultiply(startBeat, framesPerBeat);
    // Blocks longer than the style's block (left by a style change) read past any stem's end
    // by design; what a stem must hold is its part of one block.
    const std::int64_t end =
        std::min(saturatingAdd(std::max<std::int64_t>(start, 0), requested), blockFrames);
    if (file->frameLength() >= end) return;
    noteFault(path, "cut short: " + std::to_string(file->frameLength()) +
                        " frames where the block needs " + std::to_string(end));
}

std::shared_ptr<const AudioBuffer> EngineAssets::silentBufferWithBeatCount(
    std::int64_t beatCount, std::int64_t startBeat, std::int64_t trimEndBeats) {
    return bufferFromFile(assetPathForSilence(), startBeat, trimEndBeats, false, beatCount, false);
}

std::shared_ptr<const AudioBuffer> EngineAssets::cymbalBufferWithBeatCount(
    std::int64_t beatCount, std::int64_t startBeat, std::int64_t trimEndBeats) {
    // A fresh cymbal is drawn for each call, so two calls may slice different files.
    return bufferFromFile(assetPathForCymbals(), startBeat, trimEndBeats, false, beatCount, false);
}

std::shared_ptr<const AudioBuffer> EngineAssets::countInBuffer() {
    const VXStyle* style = currentStyle();
    if (style == nullptr) return nullptr;
    // Asks for the style's full block of beats from beat 0; the count-in file's own length cuts
    // it.
    return bufferFromFile(m_layout.countInPath(style->number()), 0, 0, false, style->beatCount(),
                          false);
}

std::vector<fs::path> EngineAssets::styleFiles() const {
    const Selection current = selection();
    std::vector<fs::path> paths;
    if (current.genre == nullptr || current.style == nullptr) return paths;
    const VXStyle& style = *current.style;
    // Listed in a fixed order: silence first, then the count-in, the three metronome files and
    // each cymbal.
    paths.push_back(m_layout.silencePath(style));
    paths.push_back(m_layout.countInPath(style.number()));
    paths.push_back(m_layout.metronomeTwoBarPath(style.number()));
    paths.push_back(m_layout.metronomeEndingPath(style.number()));
    paths.push_back(m_layout.metronomeOneBeatPath(style.number()));
    for (const auto id : current.genre->cymbalIds())
        paths.push_back(m_layout.cymbalPath(id, style));
    return paths;
}

// Decodes into the cache and drops the result; a failure here is not recorded as a fault.
void EngineAssets::warmFile(const fs::path& path) { m_files.file(path); }

std::shared_ptr<const AudioBuffer> EngineAssets::decoded(const fs::path& path) {
    std::shared_ptr<const AudioBuffer> file = m_files.file(path);
    // Every failed decode through here is recorded, once per path.
    if (!file) noteFault(path);
    return file;
}

// Checks for a known fault first, so a repeated failure does not reopen the file. The cause is
// then found without the lock, and the two-argument overload checks again, since another thread
// may have added the same path meanwhile. "cannot be read" covers a file that opens now but failed
// to decode.
void EngineAssets::noteFault(const fs::path& path) {
    {
        std::lock_guard lock(m_faultMutex);
        for (const ContentFault& fault : m_faults)
            if (fault.path == path) return;
    }
    // Found out outside the lock: it opens the file once more, on this failure path only.
    noteFault(path, unreadableCause(path).value_or("cannot be read"));
}

void EngineAssets::noteFault(const fs::path& path, std::string cause) {
    std::lock_guard lock(m_faultMutex);
    // Duplicates are dropped, keeping one entry per path in first-seen order.
    for (const ContentFault& fault : m_faults)
        if (fault.path == path) return;
    m_faults.push_back(ContentFault{path, std::move(cause)});
    // The count is kept in an atomic so it can be read without taking the fault lock.
    m_faultCount.store(m_faults.size(), std::memory_order_release);
}

std::vector<EngineAssets::ContentFault> EngineAssets::contentFaults() const {
    std::lock_guard lock(m_faultMutex);
    return m_faults;
}

void EngineAssets::clearContentFaults() {
    std::lock_guard lock(m_faultMutex);
    m_faults.clear();
    m_faultCount.store(0, std::memory_order_release);
}

std::optional<std::string> EngineAssets::unreadableCause(const fs::path& path) {
    std::optional<AudioFileReader> reader;
    return unreadableCause(path, reader);
}

std::optional<std::string> EngineAssets::unreadableCause(const fs::path& path,
                                                         std::optional<AudioFileReader>& reader) {
    // Emptied first, so any failed check leaves no reader behind.
    reader.reset();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error: a path that does not exist also sets the error, and it should read
    // as "missing", not as a system message.
    if (status.type() == fs::file_type::not_found) return "missing";
    if (error) return error.message();
    if (status.type() == fs::file_type::directory) return "a folder, not an audio file";
    if (status.type() != fs::file_type::regular) return "not a regular file";
    std::string why;
    reader = AudioFileReader::open(path, &why, AudioFileReader::kEngineFormat);
    // The decoder's reason is appended when it gave one.
    if (!reader) return "not readable audio" + (why.empty() ? std::string() : ": " + why);
    // A file that opens but has zero length is treated as unreadable.
    if (reader->length() <= 0) return "holds no audio";
    return std::nullopt;
}

void EngineAssets::seedCymbalChoice(std::uint32_t seed) {
    std::lock_guard lock(m_mutex);
    m_cymbalChoice.seed(seed);
}

}  // namespace korvane
