/*
 * Decodes one sound file whole and plays it on a graph of its own, feeding the shared buffer to
 * player 0. Each queued copy reports back through bufferDone on the main queue. There it is queued
 * again while looping; when a single play has consumed its last copy, the player rewinds, stops
 * the graph and tells the delegate. m_generation and m_queued are shared by queueOnce, rewind and
 * bufferDone, so completions of buffers dropped by a rewind are not counted. A fade runs on a
 * repeating timer that lowers the volume and ends with stop and finish.
 */
#include "engine/VXAudioPlayer.h"

#include "platform/RunLoop.h"
#include "platform/audio/AudioFileReader.h"

namespace korvane {

namespace {

// One player on the graph; a looping sound keeps this many copies queued so the next one is
// always there when the current one ends.
constexpr int kLoopCopiesQueued = 2;

}  // namespace

std::shared_ptr<VXAudioPlayer> VXAudioPlayer::create(const std::filesystem::path& path,
                                                     const Output& output) {
    std::optional<AudioBuffer> decoded =
        AudioFileReader::readAll(path, nullptr, AudioFileReader::kEngineFormat);
    // The sound must hold frames and channels at the graph's own rate, since it is handed to the
    // player as decoded.
    if (!decoded || decoded->frameLength() <= 0 || decoded->channelCount() < 1 ||
        decoded->sampleRate() != AudioGraph::kSampleRate) {
        return nullptr;
    }
    auto sound = std::make_shared<const AudioBuffer>(std::move(*decoded));
    return std::make_shared<VXAudioPlayer>(Key{}, path, std::move(sound), output);
}

VXAudioPlayer::VXAudioPlayer(Key, std::filesystem::path path,
                             std::shared_ptr<const AudioBuffer> sound, const Output& output)
    : m_path(std::move(path)),
      m_sound(std::move(sound)),
      m_mainLoop(output.mainLoop),
      m_graph(output.mainLoop, 1) {
    // The backend is built from the kind and options in `output` and drives this player's graph.
    m_graph.setBackend(
        AudioBackendFactory::create(output.backend, m_graph, output.mainLoop, output.options));
}

VXAudioPlayer::~VXAudioPlayer() {
    // The timer goes first, so no fade step is scheduled while the graph stops.
    m_fadeTimer.reset();
    m_graph.stop();
}

void VXAudioPlayer::queueOnce() {
    const std::weak_ptr<VXAudioPlayer> weak = weak_from_this();
    // The generation at queue time lets bufferDone tell whether a rewind came since.
    const std::uint64_t generation = m_generation;
    // Completions run on the main queue and may outlive the player.
    const bool queued =
        m_graph.player(0).appendBuffer(m_sound, [weak, generation](BufferOutcome outcome) {
            if (const auto self = weak.lock()) self->bufferDone(generation, outcome);
        });
    // Only buffers the player accepted are counted.
    if (queued) ++m_queued;
}

void VXAudioPlayer::prepareToPlay() {
    const int wanted = m_looping ? kLoopCopiesQueued : 1;
    // A looping player keeps two copies queued: from 0 it queues two, and after one is consumed
    // bufferDone drops the count to 1 and this queues one more. A refused append ends the loop.
    while (m_queued < wanted) {
        const int before = m_queued;
        queueOnce();
        if (m_queued == before) break;
    }
}

bool VXAudioPlayer::play() {
    // The graph must run before buffers are queued and played.
    if (!m_graph.start()) return false;
    prepareToPlay();
    m_graph.player(0).play();
    m_playing = true;
    return true;
}

void VXAudioPlayer::pause() {
    m_graph.player(0).pause();
    m_playing = false;
}

void VXAudioPlayer::stop() { pause(); }

void VXAudioPlayer::rewind() {
    ++m_generation;
    m_queued = 0;
    m_playing = false;
    PlayerNode& player = m_graph.player(0);
    player.pause();
    player.stop();
}

void VXAudioPlayer::setVolume(float volume) {
    m_volume = volume;
    m_graph.player(0).setVolume(volume);
}

void VXAudioPlayer::bufferDone(std::uint64_t generation, BufferOutcome outcome) {
    if (generation != m_generation) return;
    // The guard keeps the count from going below zero.
    if (m_queued > 0) --m_queued;
    // A buffer that was not consumed neither queues more nor ends the play.
    if (outcome != BufferOutcome::Consumed) return;
    if (m_looping) {
        prepareToPlay();
        return;
    }
    // A single play with another copy still queued waits for that one.
    if (m_queued > 0) return;
    // Played to the end: back to the start, as a platform player is after finishing.
    rewind();
    m_graph.stop();
    finish(true);
}

void VXAudioPlayer::fadeOut() {
    if (m_fadeTimer) return;
    const std::weak_ptr<VXAudioPlayer> weak = weak_from_this();
    m_fadeTimer = TimerHandle::every(m_mainLoop, kFadeStepSeconds, [weak] {
        if (const auto self = weak.lock()) self->fadeStep();
    });
}

void VXAudioPlayer::fadeStep() {
    const float level = volume();
    // From 1.0 each tick takes 0.1 off; the first tick that finds the level at or below 0.1 stops
    // the sound instead.
    if (level > kFadeStep) {
        setVolume(level - kFadeStep);
        return;
    }
    m_fadeTimer.reset();
    stop();
    // A persistent player ends rewound, queued and at full volume, so a later play starts from the
    // beginning.
    if (m_persist) {
        rewind();
        prepareToPlay();
        setVolume(1.0f);
    }
    finish(true);
}

void VXAudioPlayer::finish(bool successfully) {
    // The delegate may release this player; keep it alive until the call returns.
    const auto keep = shared_from_this();
    if (m_delegate != nullptr) m_delegate->audioPlayerDidFinishPlaying(*this, successfully);
}

}  // namespace korvane
