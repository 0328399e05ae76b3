#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineRecorder.h"
#include "engine/KVAudioEngine.h"
#include "engine/UntrimmedRecorder.h"
#include "platform/NotificationCenter.h"
#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {

class ContentLayout;
class VXStyle;
class VXTrack;

// One rendering of a track: an engine of its own on the offline back end, driven by its own
// virtual-time loop, plays the track once from start to end while a recorder captures it. It
// runs as fast as the CPU allows and gives the file a real-time recording would. Another thread
// decodes the track's files ahead of the rendering, in the order it needs them. Build it on the
// main thread; `run` may then go on any one thread, which becomes the session's main thread.
class RenderSession {
  public:
    struct Job {
        std::shared_ptr<VXTrack> track;  // the session's own; nobody else may change it
        const VXStyle* style = nullptr;
        bool blockLevelMixing = true;
        double speedFactor = 1.0;
        int countIn = 0;
        // The click as this rendering hears it, whatever the track's mix or another engine
        // says.
        bool metronomeMute = true;
        bool cymbalMute = false;
        std::filesystem::path tempFolder;
        // When set, the finished file goes here (and the working file beside it) instead of
        // the temporary folder under the track's name.
        std::filesystem::path outputPath;
        int chunkFrames = 512;
        // Makes the crash cymbals' random choice repeatable.
        std::optional<std::uint32_t> cymbalSeed;
        // Players heard in the capture (channel players from 0, the support player for crash
        // cymbals and count-in); empty: all of them. The others play on, unheard, so every
        // capture of a track keeps the same timeline.
        std::vector<int> audiblePlayers;
        // False: the whole capture from the start of playback to the stop, silence and all,
        // into `outputPath`; captures of one track then line up frame for frame.
        bool trimSilence = true;
        // Above 1: the bars from loopStartBar up to loopEndBar (from 0, end excluded) play this
        // many times, between the bars before them and the rest of the track.
        int loopPasses = 1;
        std::int64_t loopStartBar = 0;
        std::int64_t loopEndBar = 0;
    };
    struct Outcome {
        bool rendered = false;  // a finished file was written
        std::filesystem::path file;
        bool cancelled = false;
        // Why nothing was written when that is a failure: a file the track needs cannot be
        // read (`contentFaults` says which), or the output could not be written. Empty for a
        // cancel and for a rendering that holds only silence.
        std::string error;
        std::vector<EngineAssets::ContentFault> contentFaults;
    };
    // Told the share of the track played, 0 to 1 (single precision as the overlay takes it).
    using Progress = std::function<void(float)>;

    // thread: main
    RenderSession(const ContentLayout& layout, DecodedFileCache* files, Job job);
    ~RenderSession();
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Plays the track through and finishes the recording. A set `cancel` ends it early without
    // a finished file, and so does the first file the track needs that cannot be read, or a
    // failed write; nothing of the working file is left then. thread: any (one thread per
    // session)
    Outcome run(const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);

    KVAudioEngine& engine() { return *m_engine; }

  private:
    // The files the track needs, in the order it first needs them. thread: the session's
    std::vector<std::filesystem::path> filesInPlayingOrder();

    Job m_job;
    std::unique_ptr<DecodedFileCache> m_ownFiles;  // when no shared cache was given
    DecodedFileCache* m_files = nullptr;
    VirtualTimeRunLoop m_loop;
    NotificationCenter m_notifications;
    std::unique_ptr<KVAudioEngine> m_engine;
    std::unique_ptr<EngineRecorder> m_recorder;
    std::unique_ptr<UntrimmedRecorder> m_untrimmed;
};

}  // namespace korvane
