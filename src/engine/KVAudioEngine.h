#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/ChannelMeter.h"
#include "engine/EngineAssets.h"
#include "engine/EngineMixer.h"
#include "engine/EngineOutput.h"
#include "engine/KVAudioEngineListener.h"
#include "engine/KVAudioEngineRecording.h"
#include "engine/KVScheduleStack.h"
#include "engine/KVScheduledAudioBlock.h"
#include "engine/LoopMarkerPlan.h"
#include "engine/PlanInputFrom.h"
#include "engine/PlannedBlock.h"
#include "engine/PlaybackPlan.h"
#include "engine/RenderStepper.h"
#include "model/ClickChannel.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "platform/audio/graph/AudioGraph.h"

namespace korvane {

class AnalyticsLog;
class BlockReader;
class ContentLayout;
class DecodedFileCache;
class KVMixerState;
class NotificationCenter;
class RenderTimeLoop;
class RunLoop;
class UserSettings;
class VXGenre;
class VXStyle;
class VXTrack;
class VXTrackItem;

// The playback engine: turns the current track into gapless per-channel audio on the graph's
// players, follows the audio clock every 20 ms, mixes block by block and meters the channels.
// It plays a `PlaybackPlan` built on the main thread from the track and its settings (or handed
// over whole by the service), replaced whole when either changes; blocks are chosen, read and
// checked against the plan in force, and the render-time loop and the reader never read the
// live track.
// Transport, content and settings are driven from the main thread; the render-time loop runs
// on its own thread (or is stepped by the offline back end). One engine mutex, never taken on
// the audio thread, guards what they hand over; see docs/decisions/0006-engine-threads.md.
// The methods live in files by job: transport, scheduler (choice of blocks), read-ahead,
// render step, mixing.
class KVAudioEngine final {
  public:
    static constexpr int kPlayerCount = 8;
    static constexpr int kSupportPlayer = 7;
    enum Status : int { kStatusPlaying = 0, kStatusPaused = 1, kStatusStopped = 2 };
    static constexpr double kRenderStepSeconds = 0.02;
    // Content, players and graph all run at this rate.
    static constexpr std::int64_t kContentRate = static_cast<std::int64_t>(AudioGraph::kSampleRate);
    // Frames of one 20 ms step of audio time.
    static constexpr std::int64_t kRenderStepFrames = 882;
    // Longest block the engine plays (about 13.5 hours of content); longer ones are refused.
    static constexpr std::int64_t kMaxBlockFrames = 0x7fffffff;
    // A spacer is queued as block-length silences; more pieces than this are refused, so one
    // block can never fill a player's queue.
    static constexpr std::int64_t kMaxSilentPieces = 64;
    static constexpr const char* kCountInKey = "Korvane_PerformCountInKey";
    // A block read ahead goes to the players this long (real time) before it starts; until
    // then an edit of it is read again. Long enough for a render-time step that runs late.
    static constexpr double kCommitLeadSeconds = 0.2;
    // Blocks are read ahead until this much audio (real time) is ready, and always the one
    // after the block playing.
    static constexpr double kReadAheadSeconds = 1.0;
    // Posted on the main queue (object: the engine) when `playbackFaults` grew: audio was
    // starved, the device under- or overran, or the graph failed to start. The app shows a
    // notice; the counts tell what happened.
    static constexpr const char* kPlaybackFaultNotification =
        "KVAudioEngine_PlaybackFaultNotification";
    // Posted on the main queue (object: the engine) when the device went away while the
    // engine was using it (the JACK server shut down or was killed), and when it is back and
    // playback goes on from the block and frame where it was. The app shows a notice.
    static constexpr const char* kOutputLostNotification = "KVAudioEngine_OutputLostNotification";
    static constexpr const char* kOutputBackNotification = "KVAudioEngine_OutputBackNotification";

    // What went wrong in live playback since the engine was made.
    struct PlaybackFaults {
        // Frames of queued audio never heard because a block arrived after its start time.
        std::int64_t starvedFrames = 0;
        // Blocks that arrived after their start time (entered at an offset).
        std::int64_t lateBlocks = 0;
        // Device underruns and overruns.
        std::int64_t xruns = 0;
        // Times the graph failed to start.
        std::int64_t startFailures = 0;
        bool any() const { return starvedFrames > 0 || xruns > 0 || startFailures > 0; }
        bool operator==(const PlaybackFaults&) const = default;
    };

    struct Collaborators {
        RunLoop& mainLoop;
        const ContentLayout& layout;
        NotificationCenter& notifications;
        UserSettings* settings = nullptr;   // the count-in setting; may be null
        AnalyticsLog* analytics = nullptr;  // usage events; may be null
        DecodedFileCache* files = nullptr;  // shared decoded files; the engine's own when null
        AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::Null;
        AudioBackendFactory::Options backendOptions = {};
        // Offline back end only: told the audio time (seconds since creation) at every 20 ms
        // step and chunk end, before the step runs, so a virtual-time main loop can follow.
        std::function<void(double seconds)> offlineClock = {};
        int offlineChunkFrames = 512;
        // Called on the reading thread before each block is read (tests hold reads back).
        std::function<void()> beforeBlockRead = {};
    };

    explicit KVAudioEngine(Collaborators collaborators);
    ~KVAudioEngine();
    // Stops the render-time loop and the block reader, waiting for a read under way. An owner
    // about to destroy what the engine reads from (the content layout, the styles) calls this
    // first; afterwards reads are dropped. thread: main
    void stopThreads();
    KVAudioEngine(const KVAudioEngine&) = delete;
    KVAudioEngine& operator=(const KVAudioEngine&) = delete;

    // The process-wide engine that the application installs at start-up; installing null
    // before the main loop goes away ends it in order. thread: main
    static void install(std::unique_ptr<KVAudioEngine> engine);
    static KVAudioEngine* instance();

    AudioGraph& graph() { return *m_graph; }
    EngineAssets& assets() { return m_assets; }

    // ---- transport (main thread) ----
    void play();
    void startPlay();
    void pause();
    void stop(bool quiet, bool enteringPreviewMode);
    void stopEngine(bool enteringPreviewMode);
    void stopCurrentSession();
    void setCurrentTrackItem(std::shared_ptr<VXTrackItem> trackItem, bool play);
    void restartEngine();
    // Route or device change: reconnect, restart and resume the current block at its frame.
    void headphoneStatusChanged();
    // The device went away: the graph stops where it is until `outputBack`, which resumes the
    // current block at its frame. Called by the back end's reports. thread: main
    void outputLost();
    void outputBack();
    // Between `outputLost` and `outputBack`. thread: any
    bool isOutputLost() const { return m_output.isLost(); }
    // thread: any
    bool isPlaying() const { return status() == kStatusPlaying; }
    Status status() const { return m_status.load(std::memory_order_acquire); }

    // ---- content (main thread) ----
    void setCurrentTrack(std::shared_ptr<VXTrack> track);
    void setCurrentGenre(const VXGenre* genre);
    void setCurrentStyle(const VXStyle* style);
    std::shared_ptr<VXTrack> currentTrack() const;
    const VXGenre* currentGenre() const { return m_assets.currentGenre(); }
    const VXStyle* currentStyle() const { return m_assets.currentStyle(); }
    void restartTrack();
    void restartAfterUpdatingGenreOrStyle();
    void setLoopStartBarNumber(std::int64_t bar);
    void setLoopEndBarNumber(std::int64_t bar);
    std::int64_t loopStartBarNumber() const;
    std::int64_t loopEndBarNumber() const;
    // Loop markers a wrap handler may move.
    struct LoopBars {
        std::int64_t startBar = 0;
        std::int64_t endBar = 0;
    };
    // Asked each time playback would go back to the loop start, with the markers in force. It
    // may move them (playback then goes on at the new start) or answer false to end playback
    // after the blocks already queued. It runs under the engine's lock: it must not call the
    // engine. Renderings use it to play the loop a given number of times and then the rest of
    // the track. Set it before playing; an empty handler always goes back. thread: main
    // (called on the main or reader thread)
    void setLoopWrapHandler(std::function<bool(LoopBars& loop)> handler);

    // ---- settings (main thread) ----
    void setCountIn(int countIn);
    int countIn() const;
    void setSpeedFactor(double speedFactor);
    double speedFactor() const;  // thread: any
    void setIsPreviewMode(bool previewMode);
    bool isPreviewMode() const;  // thread: any
    void setIsAudiobusConnected(bool connected) { m_isAudiobusConnected = connected; }
    bool isAudiobusConnected() const { return m_isAudiobusConnected; }
    // A rendering engine posts no transport, genre or power notices, calls no listeners and
    // skips metering. thread: main (set before playing)
    void setIsRendering(bool rendering);
    // thread: any
    bool isRendering() const { return m_isRendering.load(std::memory_order_acquire); }
    // The recorder that pausing and every stop switch off; observed, not owned, null to
    // forget it. thread: main
    void setRecording(KVAudioEngineRecording* recording) { m_recording = recording; }
    KVAudioEngineRecording* recording() const { return m_recording; }
    // Recording as the screens ask for it, handed to the recorder; without one nothing is
    // armed and the paths are empty. thread: main
    void setIsRecording(bool recording);
    bool isRecording() const;
    std::filesystem::path recordedFilePath(bool working) const;
    std::filesystem::path recordedFilePathForTrack(const VXTrack& track) const;

    // ---- observation ----
    // Listeners are observed, not owned; remove one before it goes away. thread: main
    void addListener(KVAudioEngineListener* listener);
    void removeListener(KVAudioEngineListener* listener);
    // thread: any
    double timeIntervalPerBeat() const { return m_assets.timeIntervalPerBeat(); }
    std::int64_t beatsPerBar() const { return m_assets.beatsPerBar(); }
    std::int64_t numberOfChannels() const { return m_assets.numberOfChannels(); }
    std::uint32_t framesPerBeat() const { return m_assets.framesPerBeat(); }
    int metronomeIndex() const { return static_cast<int>(m_assets.metronomeIndex()); }
    // The click channel of the current genre and its mute. thread: any
    ClickChannel click() const { return ClickChannel{metronomeIndex(), isMetronomeMute()}; }
    // Latest power of each channel. thread: any
    std::vector<double> channelPower() const;
    // thread: any
    double beatIndex() const;
    std::string sessionId() const;
    bool isCounting() const { return m_isCounting.load(std::memory_order_acquire); }
    bool nextBlockHasCymbal() const;
    // Copies of the queued blocks, oldest first (buffers included); `endsAfterThem`, when
    // given, learns whether playback ends after them (nothing more will be queued).
    // thread: any
    std::vector<KVScheduledAudioBlock> scheduledBlocks(bool* endsAfterThem = nullptr) const;
    // Frames of the current block already played. thread: any
    std::int64_t framesConsumedOnCurrentBlock() const;
    // Next-block requests dropped because their session had ended meanwhile. thread: any
    std::int64_t staleBlocksDiscarded() const {
        return m_staleBlocksDiscarded.load(std::memory_order_relaxed);
    }
    // Blocks read ahead and dropped before they played because the track had changed.
    // thread: any
    std::int64_t blocksReadAgain() const {
        return m_blocksReadAgain.load(std::memory_order_relaxed);
    }
    // Starved frames (summed over the players), late blocks, device xruns and start
    // failures so far. thread: any
    PlaybackFaults playbackFaults() const;
    // Longest time one render-time step took, in seconds. thread: any
    double longestRenderStepSeconds() const {
        return m_longestStepSeconds.load(std::memory_order_relaxed);
    }
    // True when no block read or cache warming is pending (tests and benchmarks wait for it).
    // thread: any
    bool readerIdle() const;

    // ---- block scheduler ----
    // Block data honouring the loop markers; nothing without a track. thread: any
    std::optional<KVScheduledAudioBlock> getScheduleDataForTrackItem(
        const std::shared_ptr<VXTrackItem>& item) const;
    std::optional<KVScheduledAudioBlock> firstTrackItemData() const;
    std::optional<KVScheduledAudioBlock> lastTrackItemData() const;
    // Plan under the engine mutex, read with no lock held, queue after checking the session.
    // The caller must not hold the engine mutex. thread: main or reader
    void scheduleFirstTrackItem(bool interrupt, const std::string& sessionId);
    void scheduleNextTrackItem(bool interrupt, const std::string& sessionId);
    // Reads and queues one block; false when nothing was queued (no data, a stale session or a
    // block too long to play). The caller must not hold the engine mutex. thread: main or reader
    bool scheduleAudioBlock(std::optional<KVScheduledAudioBlock> block, bool interrupt,
                            const std::string& sessionId, bool isPreview);
    // Bookkeeping after a block's last buffer on the first player completes. thread: main
    void handleBlockEnded(const std::string& sessionId, std::uint64_t serial);
    // thread: main
    void scheduleCountIn(int bars,
                         std::optional<std::vector<std::shared_ptr<const AudioBuffer>>> buffers);
    void scheduleSingleCountIn();

    // ---- the plan ----
    // Replaces the plan in force with one built from `input` when it differs: what the service
    // builds from its session after every change. thread: main
    void setPlanInput(PlaybackPlanInput input);
    // The plan in force. thread: any
    std::shared_ptr<const PlaybackPlan> plan() const;
    // Builds the plan again from the track as it is now, for edits no setter announced (a
    // block's mix changed in the model); the render-time loop has this run on the main thread
    // at each step while playing. A rendering's track is its own: nothing to look for.
    // thread: main
    void lookForEdits();

    // ---- render-time loop ----
    // One step: count the frames played, advance the block queue, meter, publish.
    // thread: render
    void updateRenderTime();
    // Offline back end: `frames` more frames of audio time have passed; runs the steps due.
    // thread: main
    void offlineTimePassed(std::int64_t frames);

    // ---- mixing and metering (main thread unless noted) ----
    // The mix whose levels apply now; null without a track. thread: any
    KVMixerState* currentMixerState() const;
    void setUsesBlockLevelMixing(bool uses);
    bool usesBlockLevelMixing() const;  // thread: any
    void setVolume(double level, int channelIndex, bool updateChannelState);
    void setMute(bool mute, int channelIndex);
    void setSolo(bool solo, bool affectAll, int channelIndex);
    void updateSoloChannels();
    bool mixerHasSolo() const;
    void setIsMetronomeMute(bool mute);
    bool isMetronomeMute() const { return m_mixer.isClickMute(); }
    void setIsCymbalMute(bool mute);
    bool isCymbalMute() const;  // thread: any
    void updateTrackStates();
    void reloadMixerState();
    // Applies a block's levels now (a block's own levels otherwise go with its buffers).
    // thread: main
    void updateBlockLevelMixingForCurrentBlock(const KVScheduledAudioBlock* block);
    void updateToSilentBlock();
    // Ten times the mean absolute sample over the `frameDifference` frames ending at
    // `position`; 0 when none. thread: any
    static float levelForBuffer(const AudioBuffer& buffer, std::int64_t frameDifference,
                                std::int64_t position);

  private:
    struct Request {
        bool interrupt = false;
        std::string sessionId;
        std::uint64_t serial = 0;
    };
    using ItemContent = PlaybackPlan::Content;
    using BlockPlan = PlannedBlock;
    using Lock = std::unique_lock<std::mutex>;

    std::shared_ptr<VXTrackItem> firstItem() const;
    // The plan as the track and the settings are now: a new one replaces the one in force when
    // anything in it changed. Every setter and every main-thread scheduling entry point calls
    // it; the render-time loop and the reader read only the plan. thread: main, engine mutex
    // held
    const PlaybackPlan& refreshPlanLocked() const;
    PlanSettings planSettingsLocked() const;
    static std::optional<KVScheduledAudioBlock> scheduledFrom(
        const std::optional<LoopMarkerPlan::Block>& planned, const PlaybackPlan& plan);
    std::optional<KVScheduledAudioBlock> dataForItemLocked(
        const std::shared_ptr<VXTrackItem>& item) const;
    // The first channel's level in the mix in force now.
    std::optional<double> currentFirstChannelLevelLocked() const;
    bool cymbalWantedLocked() const;
    // The block after `newest` as the loop markers have it; `chose` false when none follows.
    std::optional<KVScheduledAudioBlock> nextDataLocked(const KVScheduledAudioBlock* newest,
                                                        bool& chose);
    std::optional<BlockPlan> planBlockLocked(KVScheduledAudioBlock data, bool interrupt,
                                             const std::string& sessionId, bool isPreview);
    // A block outside the plan, as its item is now. thread: main, engine mutex held
    void planOutsideBlockLocked(BlockPlan& plan) const;
    std::optional<BlockPlan> planPlayableLocked(std::optional<KVScheduledAudioBlock> candidate,
                                                bool interrupt, const std::string& sessionId);
    // The session to end when nothing follows and nothing queued is left to end it.
    std::optional<std::string> nothingFollowsLocked();
    // Stops playback of `session` half a second from now, if it still plays. thread: any
    void endLater(const std::string& session);
    // Asks the wrap handler; false ends playback. Moved markers replace the plan in force.
    bool wrapLocked();
    void readBlock(BlockPlan& plan);
    bool commitBlock(BlockPlan& plan, const std::string& sessionId);
    // Reads the block after the newest one; a request from the render-time loop parks it until
    // it is due. thread: main or reader
    void scheduleSuccessor(bool interrupt, const std::string& sessionId, std::uint64_t request);
    // Its place on the players' grid. thread: any, engine mutex held
    void placeLocked(BlockPlan& plan);
    // Onto the players. thread: any, engine mutex held
    bool queueLocked(BlockPlan& plan);
    std::shared_ptr<KVScheduledAudioBlock> newestBlockLocked() const;
    // What the plan in force reads for `item`; nothing when it is not in the plan.
    std::optional<ItemContent> contentNowLocked(const VXTrackItem* item) const;
    // What would follow `block` in the track as it is now, without side effects.
    std::optional<KVScheduledAudioBlock> expectedAfterLocked(const KVScheduledAudioBlock& block);
    // Drops blocks read ahead that no longer match the track, with all read after them.
    void validateReadyLocked();
    void dropReadyFromLocked(std::size_t index,
                             const std::shared_ptr<KVScheduledAudioBlock>& before);
    // Queues the blocks read ahead that start within the commit lead of `played`.
    void commitDueLocked(std::int64_t played);
    // Sends the players the levels a queued block now wants, where they changed.
    void refreshQueuedLevelsLocked();
    void sendQueuedLevelsLocked(const PlaybackPlan& plan);
    // Asks for the next read when too little is read ahead.
    std::optional<Request> readRequestLocked(std::int64_t played);
    void postRead(const Request& request);
    // The block sounding at player time `time`, or null.
    std::shared_ptr<KVScheduledAudioBlock> blockAtLocked(double time) const;
    void warmFilesForSelection();
    void checkFaults();
    void checkCurrentRenderBuffer(std::int64_t played,
                                  std::vector<std::shared_ptr<const AudioBuffer>>& buffers);
    void checkBeatIndexForCurrentBlock(KVScheduledAudioBlock& block);
    void checkChannelPower(const std::vector<std::shared_ptr<const AudioBuffer>>* buffers,
                           std::int64_t frameDifference);
    PlayerNode::Completion blockEndedFor(const std::string& sessionId, std::uint64_t serial);
    void notifyListeners(double beatIndex);
    void postLater(double seconds, std::function<void(KVAudioEngine&)> task);
    void postSoon(std::function<void(KVAudioEngine&)> task);
    void report(const std::string& phrase);
    bool canPost() const;
    void switchRecordingOff();
    // The current block again from the frame it had reached (after a route change). thread: main
    void resumeWhereItWas();

    RunLoop& m_mainLoop;
    NotificationCenter& m_notifications;
    UserSettings* m_settings;
    AnalyticsLog* m_analytics;
    std::unique_ptr<DecodedFileCache> m_ownFiles;
    EngineAssets m_assets;
    std::unique_ptr<AudioGraph> m_graph;
    EngineOutput m_output;
    EngineMixer m_mixer;
    RenderStepper m_offlineSteps;

    // Guards the hand-over between the main thread, the reader and the render-time loop: the
    // plan in force, the blocks read ahead and queued, the grid and the requests, and the
    // play position the step publishes (everything below that is not atomic). Never held while
    // reading files, calling listeners or posting, and not recursive: no method that takes it
    // runs with it held (the wrap handler, called under it, must not call the engine).
    mutable std::mutex m_mutex;
    std::string m_sessionId;
    KVScheduleStack m_scheduledBlocks;
    bool m_shouldStop = false;
    // Player time at which the next block goes: blocks are placed on this grid.
    std::int64_t m_nextPlayerFrame = 0;
    std::uint64_t m_blockSerial = 0;      // of the newest block queued
    std::uint64_t m_lastEndedSerial = 0;  // of the newest block played out
    std::int64_t m_playedFrames = 0;      // player time at the latest step
    bool m_nextBlockHasCymbal = false;
    std::shared_ptr<VXTrackItem> m_pendingTrackItem;
    std::int64_t m_loopStartBarNumber = 0;
    std::int64_t m_loopEndBarNumber = 0;
    std::function<bool(LoopBars&)> m_loopWrapHandler;
    std::shared_ptr<VXTrack> m_currentTrack;
    // The plan in force; replaced whole, never changed. Refreshed from const readers too.
    mutable std::shared_ptr<const PlaybackPlan> m_plan;
    int m_countIn = 0;
    std::int64_t m_framesConsumedOnCurrentBlock = 0;
    double m_beatIndex = 0.0;
    std::shared_ptr<KVScheduledAudioBlock> m_previousProcessedBlock;
    // The block that left the queue last: what is heard may still be its end.
    std::shared_ptr<KVScheduledAudioBlock> m_lastPlayedOut;
    std::optional<Request> m_pendingRequest;
    // Blocks read ahead, in order, not yet on the players.
    std::deque<BlockPlan> m_ready;
    bool m_readInFlight = false;
    std::uint64_t m_requestSerial = 0;
    // Position inside the block heard now, for the meters.
    std::int64_t m_meterPosition = 0;
    ChannelMeter m_meter{5};

    std::atomic<Status> m_status{kStatusStopped};
    std::atomic<bool> m_isCounting{false};
    std::atomic<bool> m_isPreviewMode{false};
    std::atomic<double> m_speedFactor{1.0};
    std::atomic<bool> m_usesBlockLevelMixing{true};
    std::atomic<bool> m_isCymbalMute{false};
    std::atomic<bool> m_isRendering{false};
    KVAudioEngineRecording* m_recording = nullptr;  // main thread
    std::atomic<std::int64_t> m_staleBlocksDiscarded{0};
    std::atomic<std::int64_t> m_blocksReadAgain{0};
    std::atomic<std::int64_t> m_lateBlocks{0};
    std::atomic<double> m_longestStepSeconds{0.0};
    PlaybackFaults m_reportedFaults;  // render-time loop only
    bool m_isAudiobusConnected = false;

    // Main thread only.
    std::vector<KVAudioEngineListener*> m_listeners;

    // Tasks handed to the main queue hold this weakly, so none runs after the engine is gone.
    std::shared_ptr<KVAudioEngine*> m_self;
    std::unique_ptr<BlockReader> m_reader;
    PlannedBlockReader m_blockReader;
    std::unique_ptr<RenderTimeLoop> m_renderLoop;
};

}  // namespace korvane
