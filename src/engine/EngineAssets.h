#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioFileReader.h"

namespace korvane {

class ContentLayout;
class DecodedFileCache;
class VXGenre;
class VXStyle;
class VXTrackItem;

// The engine's beat arithmetic and its audio: which file serves each channel of a block, and
// trimmed, faded buffers read from those files (stems, metronome, silence, crash cymbals and
// the count-in). Paths come from the content layout; files are decoded once through the shared
// decoded-file cache. The selection is set on the main thread; buffers may be read on the
// render thread meanwhile.
class EngineAssets {
  public:
    // A file the engine needed and could not read: it played as silence instead.
    struct ContentFault {
        std::filesystem::path path;
        std::string cause;  // "missing", "a folder, not an audio file", the decoder's reason
        bool operator==(const ContentFault&) const = default;
    };

    EngineAssets(const ContentLayout& layout, DecodedFileCache& files);
    EngineAssets(const EngineAssets&) = delete;
    EngineAssets& operator=(const EngineAssets&) = delete;

    // The genre and style being played; catalogue records, which outlive the engine.
    // thread: main
    void setCurrentGenre(const VXGenre* genre);
    void setCurrentStyle(const VXStyle* style);
    // thread: any
    const VXGenre* currentGenre() const;
    const VXStyle* currentStyle() const;

    // Frames of one beat: the style's silence file (one block) divided by the style's beats
    // per block; 0 when that file cannot be read. Also sets the seconds per beat from the
    // genre's tempo. thread: main
    void calculateFramesPerBeat();
    // The beat of `style`'s content: its silence file holds one block. thread: any
    static std::uint32_t framesPerBeatOf(const AudioBuffer& silence, const VXStyle& style);
    // thread: any
    std::uint32_t framesPerBeat() const;
    // 60 / the genre's tempo; 0 for a genre without a tempo. thread: any
    double timeIntervalPerBeat() const;
    // Half the style's beats per block. thread: any
    std::int64_t beatsPerBar() const;
    // Channels of the genre, the metronome included. thread: any
    std::int64_t numberOfChannels() const;
    // The click channel of the genre (see clickChannelOf), otherwise -1. thread: any
    std::int64_t metronomeIndex() const;
    // Frames by which every read is shifted while nonzero (a resume after a route change).
    // thread: any
    std::int64_t framesToSkip() const;
    void setFramesToSkip(std::int64_t frames);

    // "<BPM> BPM <TS>" of the current style, naming its silence and cymbal files. thread: any
    std::string fileExtensionForSelectedGenre() const;
    // The file tag of the current style's time signature ("4-4" for 4/4 and 12/8). thread: any
    std::string timeSignatureForSelectedStyle() const;

    // The file that plays `channel` (from 0) for the block: the metronome file on the
    // metronome channel, otherwise the style's stem for the block's type or key. Returned
    // whether or not a file exists; nothing without a selection or for an unknown channel.
    // thread: any
    std::optional<std::filesystem::path> assetPathForChannel(std::size_t channel,
                                                             const VXTrackItem& trackItem) const;
    // The same from a block's plain values. thread: any
    std::optional<std::filesystem::path> assetPathForChannel(std::size_t channel, int key,
                                                             int blockType,
                                                             std::uint32_t beats) const;
    // True when the block is a fill and its stem exists (fills are read from their end).
    // thread: any
    bool validateFillForTrackItem(const VXTrackItem& trackItem,
                                  const std::filesystem::path& atPath) const;
    static bool validateFill(int blockType, const std::filesystem::path& atPath);
    // "1 BEAT" for a one-beat block that is not a fill, "1 BAR END" for an ending, "2 BAR"
    // otherwise. thread: any
    std::optional<std::filesystem::path> metronomeFileForTrackItem(
        const VXTrackItem& trackItem) const;
    std::optional<std::filesystem::path> metronomeFile(int blockType, std::uint32_t beats) const;
    // A crash cymbal of the genre, drawn anew each time; nothing when it lists none.
    // thread: any
    std::optional<std::filesystem::path> assetPathForCymbals();
    // thread: any
    std::optional<std::filesystem::path> assetPathForSilence() const;

    // Beats `startBeat` to `beatCount - trimEndBeats` of the file at `path`, faded in and out;
    // with `flipTrim` the slice instead ends where the file's first block ends. Reads stop at
    // the end of the file. Nothing when there is no path or the file cannot be read; an empty
    // buffer when no beats remain. `isDrums` does not change the result. A slice asked for
    // again is the same buffer. thread: any
    std::shared_ptr<const AudioBuffer> bufferFromFile(
        const std::optional<std::filesystem::path>& path, std::int64_t startBeat,
        std::int64_t trimEndBeats, bool flipTrim, std::int64_t beatCount, bool isDrums);
    // From beat `startBeat` of the file on, past the block's `beatCount` beats until the sound
    // has decayed below -60 dBFS for good or the file ends: a final ending ringing out. Faded
    // like any slice. thread: any
    std::shared_ptr<const AudioBuffer> ringOutBufferFromFile(
        const std::optional<std::filesystem::path>& path, std::int64_t startBeat,
        std::int64_t beatCount);
    // Notes a content fault when the stem at `path` (already read) stops before the end of the
    // slice `bufferFromFile` takes for these arguments, within the style's block. thread: any
    void checkStemHoldsSlice(const std::filesystem::path& path, std::int64_t startBeat,
                             std::int64_t trimEndBeats, bool flipTrim, std::int64_t beatCount);
    // A slice of the silence file (which holds one block, so longer requests stop there).
    // thread: any
    std::shared_ptr<const AudioBuffer> silentBufferWithBeatCount(std::int64_t beatCount,
                                                                 std::int64_t startBeat,
                                                                 std::int64_t trimEndBeats);
    // A slice of a randomly chosen crash cymbal. thread: any
    std::shared_ptr<const AudioBuffer> cymbalBufferWithBeatCount(std::int64_t beatCount,
                                                                 std::int64_t startBeat,
                                                                 std::int64_t trimEndBeats);
    // The style's count-in file, asked for a whole block; it holds one bar. thread: any
    std::shared_ptr<const AudioBuffer> countInBuffer();

    // The files every block of the current style may need besides its stems: silence,
    // count-in, metronome and every crash cymbal of the genre. thread: any
    std::vector<std::filesystem::path> styleFiles() const;
    // Decodes the file into the shared cache ahead of its first use. thread: any
    void warmFile(const std::filesystem::path& path);

    // Makes the cymbal choice repeatable. thread: any
    void seedCymbalChoice(std::uint32_t seed);

    // The files that could not be read since the last clear, one entry per file, in the order
    // they were first needed. thread: any
    std::vector<ContentFault> contentFaults() const;
    // How many there are; cheap enough to poll every step. thread: any
    std::size_t contentFaultCount() const { return m_faultCount.load(std::memory_order_acquire); }
    void clearContentFaults();  // thread: any
    // Why the file at `path` cannot be read as audio, or nothing when it can. Opens the file.
    // thread: any
    static std::optional<std::string> unreadableCause(const std::filesystem::path& path);
    // The same, leaving the file open in `reader` when it can be read. thread: any
    static std::optional<std::string> unreadableCause(const std::filesystem::path& path,
                                                      std::optional<AudioFileReader>& reader);

  private:
    struct Selection {
        const VXGenre* genre = nullptr;
        const VXStyle* style = nullptr;
        std::uint32_t framesPerBeat = 0;
        double timeIntervalPerBeat = 0.0;
        std::int64_t framesToSkip = 0;
    };
    Selection selection() const;
    // The decoded file, or nothing after noting why it could not be read.
    std::shared_ptr<const AudioBuffer> decoded(const std::filesystem::path& path);
    void noteFault(const std::filesystem::path& path);
    void noteFault(const std::filesystem::path& path, std::string cause);

    const ContentLayout& m_layout;
    DecodedFileCache& m_files;

    mutable std::mutex m_mutex;  // main and render threads only, never the audio thread
    Selection m_selection;
    std::mt19937 m_cymbalChoice;

    mutable std::mutex m_faultMutex;  // main and render threads only
    std::vector<ContentFault> m_faults;
    std::atomic<std::size_t> m_faultCount{0};
};

}  // namespace korvane
