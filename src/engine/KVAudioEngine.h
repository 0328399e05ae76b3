#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineAssets.h"
#include "engine/KVAudioEngineListener.h"
#include "engine/KVAudioEngineRecording.h"
#include "engine/KVScheduleStack.h"
#include "engine/KVScheduledAudioBlock.h"
#include "model/MetronomeState.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "platform/audio/graph/AudioGraph.h"

namespace korvane {

class AnalyticsLog;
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
// Transport, content and settings are driven from the main thread; the render-time loop runs
// on its own thread (or is stepped by the offline back end). One engine mutex, never taken on
// the audio thread, guards the state the two share; see docs/decisions/0006-engine-threads.md.
class KVAudioEngine final : public MetronomeState {
  public:
    static constexpr int kPlayerCount = 8;
    static constexpr int kSupportPlayer = 7;
    static constexpr int kStatusPlaying = 0;
    static constexpr int kStatusPaused = 1;
    static constexpr int kStatusStopped = 2;
    static constexpr double kRenderStepSeconds = 0.02;
    static constexpr std::int64_t kContentRate = 44100;
    // Frames of one 20 ms step of audio time.
    static constexpr std::int64_t kRenderStepFrames = 882;
    // Longest block the engine plays (about 13.5 hours of content); longer ones are refused.
    static constexpr std::int64_t kMaxBlockFrames = 0x7fffffff;
    // A spacer is queued as block-length silences; more pieces than this are refused, so one
    // block can never fill a player's queue.
    static constexpr std::int64_t kMaxSilentPieces = 64;
    static constexpr const char* kCountInKey = "Korvane_PerformCountInKey";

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
    };

    explicit KVAudioEngine(Collaborators collaborators);
    ~KVAudioEngine() override;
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
    // thread: any
    bool isPlaying() const { return status() == kStatusPlaying; }
    int status() const { return m_status.load(std::memory_order_acquire); }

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
    // Asked, under the engine's lock, each time playback would go back to the loop start. It may
    // move the loop markers (playback then goes on at the new start) or answer false to end
    // playback after the blocks already queued. Renderings use it to play the loop a given
    // number of times and then the rest of the track. Set it before playing; an empty handler
    // always goes back. thread: main (called on the main or render thread)
    void setLoopWrapHandler(std::function<bool()> handler);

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
    int metronomeIndex() const override { return static_cast<int>(m_assets.metronomeIndex()); }
    // Latest power of each channel. thread: any
    std::vector<double> channelPower() const;
    // thread: any
    double beatIndex() const;
    std::string sessionId() const;
    bool isCounting() const { return m_isCounting.load(std::memory_order_acquire); }
    bool nextBlockHasCymbal() const;
    // Copies of the queued blocks, oldest first (buffers included). thread: any
    std::vector<KVScheduledAudioBlock> scheduledBlocks() const;
    // Frames of the current block already played. thread: any
    std::int64_t framesConsumedOnCurrentBlock() const;
    // Next-block requests dropped because their session had ended meanwhile. thread: any
    std::int64_t staleBlocksDiscarded() const {
        return m_staleBlocksDiscarded.load(std::memory_order_relaxed);
    }

    // ---- asset resolution (forwarders) ----
    void calculateFramesPerBeat() { m_assets.calculateFramesPerBeat(); }
    std::string fileExtensionForSelectedGenre() const {
        return m_assets.fileExtensionForSelectedGenre();
    }
    std::string timeSignatureForSelectedStyle() const {
        return m_assets.timeSignatureForSelectedStyle();
    }
    std::optional<std::filesystem::path> assetPathForChannel(std::size_t channel,
                                                             const VXTrackItem& item) const {
        return m_assets.assetPathForChannel(channel, item);
    }
    bool validateFillForTrackItem(const VXTrackItem& item,
                                  const std::filesystem::path& path) const {
        return m_assets.validateFillForTrackItem(item, path);
    }
    std::optional<std::filesystem::path> metronomeFileForTrackItem(const VXTrackItem& item) const {
        return m_assets.metronomeFileForTrackItem(item);
    }
    std::optional<std::filesystem::path> assetPathForCymbals() {
        return m_assets.assetPathForCymbals();
    }
    std::optional<std::filesystem::path> assetPathForSilence() const {
        return m_assets.assetPathForSilence();
    }
    std::shared_ptr<const AudioBuffer> silentBufferWithBeatCount(std::int64_t beats,
                                                                 std::int64_t start,
                                                                 std::int64_t trim) {
        return m_assets.silentBufferWithBeatCount(beats, start, trim);
    }
    std::shared_ptr<const AudioBuffer> cymbalBufferWithBeatCount(std::int64_t beats,
                                                                 std::int64_t start,
                                                                 std::int64_t trim) {
        return m_assets.cymbalBufferWithBeatCount(beats, start, trim);
    }
    std::shared_ptr<const AudioBuffer> countInBuffer() { return m_assets.countInBuffer(); }
    std::int64_t framesToSkip() const { return m_assets.framesToSkip(); }

    // ---- block scheduler ----
    // Block data honouring the loop markers; nothing without a track. thread: any
    std::optional<KVScheduledAudioBlock> getScheduleDataForTrackItem(
        const std::shared_ptr<VXTrackItem>& item) const;
    std::optional<KVScheduledAudioBlock> firstTrackItemData() const;
    std::optional<KVScheduledAudioBlock> lastTrackItemData() const;
    // thread: any (main or render)
    void scheduleFirstTrackItem(bool interrupt, const std::string& sessionId);
    void scheduleNextTrackItem(bool interrupt, const std::string& sessionId);
    // Reads and queues one block; false when nothing was queued (no data, a stale session or a
    // block too long to play). thread: any (main or render)
    bool scheduleAudioBlock(std::optional<KVScheduledAudioBlock> block, bool interrupt,
                            const std::string& sessionId, bool isPreview);
    // Bookkeeping after a buffer completes. thread: main
    void handleNextBuffer(const std::string& sessionId);
    // thread: main
    void scheduleCountIn(int bars,
                         std::optional<std::vector<std::shared_ptr<const AudioBuffer>>> buffers);
    void scheduleSingleCountIn();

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
    // Also from the render-time loop at block boundaries (never storing). thread: any
    void setVolume(double level, int channelIndex, bool updateChannelState);
    void setMute(bool mute, int channelIndex);
    void setSolo(bool solo, bool affectAll, int channelIndex);
    void updateSoloChannels();
    bool mixerHasSolo() const;  // thread: any
    void setIsMetronomeMute(bool mute);
    bool isMetronomeMute() const override {
        return m_isMetronomeMute.load(std::memory_order_acquire);
    }
    void setIsCymbalMute(bool mute);
    bool isCymbalMute() const;  // thread: any
    void updateTrackStates();
    void reloadMixerState();
    // thread: any (main or render)
    void updatePreBlockLevelMixingForCurrentBlock(const KVScheduledAudioBlock& block);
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
    };
    struct ItemPlace {
        std::int64_t index = 0;
        std::int64_t startBeat = 0;
        std::int64_t beats = 0;
    };
    using Lock = std::unique_lock<std::recursive_mutex>;

    std::shared_ptr<VXTrackItem> firstItem() const;
    std::optional<ItemPlace> placeOf(const VXTrackItem& item) const;
    std::optional<KVScheduledAudioBlock> dataForItemLocked(
        const std::shared_ptr<VXTrackItem>& item) const;
    std::optional<KVScheduledAudioBlock> calculatedFirstLocked() const;
    std::optional<KVScheduledAudioBlock> calculatedLastLocked() const;
    std::vector<std::shared_ptr<VXTrackItem>> itemsSnapshot() const;
    bool cymbalWantedLocked() const;
    void checkCurrentRenderBuffer(std::int64_t frameDifference,
                                  std::vector<std::shared_ptr<const AudioBuffer>>& buffers);
    void checkBeatIndexForCurrentBlock(KVScheduledAudioBlock& block);
    void checkChannelPower(const std::vector<std::shared_ptr<const AudioBuffer>>* buffers,
                           std::int64_t frameDifference);
    void scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupt, bool isPause,
                        int channelIndex, const std::string& sessionId);
    PlayerNode::Completion completionFor(const std::string& sessionId);
    void setPlayerVolume(int player, double volume);
    double effectiveGain(int channel, double level) const;
    void notifyListeners(double beatIndex);
    void postLater(double seconds, std::function<void(KVAudioEngine&)> task);
    void postSoon(std::function<void(KVAudioEngine&)> task);
    void report(const std::string& phrase);
    bool canPost() const;
    void switchRecordingOff();

    RunLoop& m_mainLoop;
    NotificationCenter& m_notifications;
    UserSettings* m_settings;
    AnalyticsLog* m_analytics;
    std::unique_ptr<DecodedFileCache> m_ownFiles;
    EngineAssets m_assets;
    std::unique_ptr<AudioGraph> m_graph;
    std::function<void(double)> m_offlineClock;
    std::int64_t m_offlineFrames = 0;
    std::int64_t m_offlineNextStep = kRenderStepFrames;

    // Guards everything below that is not atomic. Main thread and render-time loop only.
    mutable std::recursive_mutex m_mutex;
    std::string m_sessionId;
    KVScheduleStack m_scheduledBlocks;
    std::int64_t m_nodeCountdown = 0;
    bool m_shouldStop = false;
    bool m_nextBlockHasCymbal = false;
    std::shared_ptr<VXTrackItem> m_pendingTrackItem;
    std::int64_t m_loopStartBarNumber = 0;
    std::int64_t m_loopEndBarNumber = 0;
    std::function<bool()> m_loopWrapHandler;
    std::shared_ptr<VXTrack> m_currentTrack;
    int m_countIn = 0;
    std::int64_t m_framesConsumedOnCurrentBlock = 0;
    std::optional<std::int64_t> m_previousCapturedTime;
    double m_beatIndex = 0.0;
    std::shared_ptr<KVScheduledAudioBlock> m_previousProcessedBlock;
    std::optional<Request> m_pendingRequest;
    std::vector<double> m_channelPower;

    std::atomic<int> m_status{kStatusStopped};
    std::atomic<bool> m_isCounting{false};
    std::atomic<bool> m_isPreviewMode{false};
    std::atomic<double> m_speedFactor{1.0};
    std::atomic<bool> m_usesBlockLevelMixing{true};
    std::atomic<bool> m_isMetronomeMute{true};
    std::atomic<bool> m_isCymbalMute{false};
    std::atomic<bool> m_isRendering{false};
    KVAudioEngineRecording* m_recording = nullptr;  // main thread
    std::atomic<std::int64_t> m_staleBlocksDiscarded{0};
    bool m_isAudiobusConnected = false;

    // Main thread only.
    std::vector<KVAudioEngineListener*> m_listeners;

    // Tasks handed to the main queue hold this weakly, so none runs after the engine is gone.
    std::shared_ptr<KVAudioEngine*> m_self;
    std::unique_ptr<RenderTimeLoop> m_renderLoop;
};

}  // namespace korvane
