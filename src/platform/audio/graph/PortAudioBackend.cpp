/*
 * Drives the default output device for an AudioRenderer through PortAudio. `open` runs
 * `openDefaultDevice`, which asks for 44 100 frames/s and otherwise opens at the device's default
 * rate behind a RateConverter; then it attaches a DeviceRecovery on the main loop whose probes are
 * `isRunning`, `healthy` and `reopen`. On the audio thread, `streamCallback` forwards each device
 * buffer to `renderDevice`, which fills it either directly in stereo or by averaging stereo blocks
 * down to one channel. Teardown drops the recovery first, then stops the stream, then closes it
 * and ends PortAudio.
 */
#include "platform/audio/graph/PortAudioBackend.h"

#include <portaudio.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioRenderer.h"
#include "platform/audio/graph/DeviceRecovery.h"
#include "platform/audio/graph/RateConverter.h"
#include "platform/audio/graph/ThreadPriorities.h"

namespace korvane {

namespace {

constexpr double kGraphRate = 44100.0;
constexpr int kMonoBlock = 1024;

std::string describe(const char* what, PaError error) {
    return std::string(what) + ": " + Pa_GetErrorText(error);
}

// Returns paContinue every time, so the stream ends only through `stop` or `closeDevice`.
int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags flags, void* self) {
    auto* backend = static_cast<PortAudioBackend*>(self);
    backend->raisePriorityOnce();
    if ((flags & (paOutputUnderflow | paOutputOverflow)) != 0) backend->countXrun();
    backend->renderDevice(static_cast<float* const*>(output), frames);
    return paContinue;
}

}  // namespace

PortAudioBackend::PortAudioBackend(Key, AudioRenderer& renderer) : m_renderer(renderer) {}

std::unique_ptr<PortAudioBackend> PortAudioBackend::open(AudioRenderer& renderer, RunLoop& mainLoop,
                                                         std::string* whyNot) {
    auto backend = std::make_unique<PortAudioBackend>(Key{}, renderer);
    // On failure the backend is destroyed here; since `m_initialized` may already be set, its
    // destructor still calls Pa_Terminate.
    if (auto reason = backend->openDefaultDevice()) {
        if (whyNot) *whyNot = std::move(*reason);
        return nullptr;
    }
    PortAudioBackend* self = backend.get();
    // The probes hold a raw `self`; the destructor resets `m_recovery` before anything else so
    // that no probe can reach a backend being closed.
    backend->m_recovery = std::make_unique<DeviceRecovery>(
        mainLoop, DeviceRecovery::Probes{.running = [self] { return self->isRunning(); },
                                         .healthy = [self] { return self->healthy(); },
                                         .reopen = [self] { return self->reopen(); }});
    return backend;
}

std::optional<std::string> PortAudioBackend::openDefaultDevice() {
    if (!m_initialized) {
        if (const PaError error = Pa_Initialize(); error != paNoError) {
            return describe("PortAudio did not start", error);
        }
        // From here on the backend owns one PortAudio initialisation and releases it.
        m_initialized = true;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return "no default output device";
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 1) return "the default device has no outputs";
    m_deviceName = info->name ? info->name : "";
    // At most two channels are opened; a one-channel device takes the downmix path in
    // `renderDevice`.
    m_channelCount = std::min(info->maxOutputChannels, 2);

    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = m_channelCount;
    // Non-interleaved output hands the callback one pointer per channel, the layout `renderTo`
    // passes on to the renderer.
    parameters.sampleFormat = paFloat32 | paNonInterleaved;
    parameters.suggestedLatency = info->defaultHighOutputLatency;

    double rate = kGraphRate;
    m_converter.reset();
    // When 44 100 is refused, the device's default rate is used and the converter pulls 44 100
    // from the renderer and resamples.
    if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) {
        rate = info->defaultSampleRate;
        m_converter = std::make_unique<RateConverter>(m_renderer, rate);
        if (!m_converter->isValid()) return "cannot convert to the device's rate";
    }
    m_deviceRate = rate;
    // Two planes of kMonoBlock each, the left and right halves `renderDevice` renders into.
    if (m_channelCount == 1) m_monoScratch.resize(2 * kMonoBlock);

    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified, paClipOff,
                      &streamCallback, this);
    if (error != paNoError) return describe("the output device did not open", error);
    m_stream = stream;
    // Kept, not asked for each time: other threads read it while the stream may be replaced.
    const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream);
    m_latency.store(streamInfo != nullptr ? streamInfo->outputLatency : 0.0,
                    std::memory_order_relaxed);
    return std::nullopt;
}

void PortAudioBackend::closeDevice() {
    // The stream is closed before Pa_Terminate; `reopen` depends on this full shutdown so
    // PortAudio lists the devices again.
    if (m_stream) Pa_CloseStream(static_cast<PaStream*>(m_stream));
    m_stream = nullptr;
    if (m_initialized) Pa_Terminate();
    m_initialized = false;
}

PortAudioBackend::~PortAudioBackend() {
    m_recovery.reset();
    stop();
    closeDevice();
}

void PortAudioBackend::setDeviceHandler(std::function<void(bool)> handler) {
    if (m_recovery) m_recovery->setHandler(std::move(handler));
}

bool PortAudioBackend::healthy() {
    if (!m_stream || Pa_IsStreamActive(static_cast<PaStream*>(m_stream)) != 1) return false;
    // A stream that stays active but is no longer called back is as lost: allow one quiet look
    // (a device may take a moment to start).
    const std::uint64_t callbacks = m_callbacks.load(std::memory_order_relaxed);
    // Each quiet look in a row adds one: the first look with no new callbacks still reports
    // healthy (count 1), the second reports lost (count 2), and any new callback resets the count
    // to 0.
    m_stalledLooks = callbacks == m_callbacksSeen ? m_stalledLooks + 1 : 0;
    m_callbacksSeen = callbacks;
    return m_stalledLooks < 2;
}

bool PortAudioBackend::reopen() {
    // PortAudio lists devices when it starts: started again, it sees the default as it is now.
    closeDevice();
    m_stalledLooks = 0;
    return !openDefaultDevice().has_value();
}

void PortAudioBackend::raisePriorityOnce() noexcept {
    if (m_priorityAsked) return;
    m_priorityAsked = true;
    // Host APIs such as ALSA leave the callback thread at normal priority; ask for a real-time
    // one above the engine's render-time thread. Without the privilege it stays as it is.
    sched_param param{};
    // If the query fails, `policy` stays SCHED_OTHER and priority is still requested.
    int policy = SCHED_OTHER;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR)) {
        return;  // the host API already runs it in real time
    }
    param.sched_priority = ThreadPriorities::kAudio;
    // The result is ignored: without the privilege the thread keeps its current scheduling.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

double PortAudioBackend::outputLatencySeconds() const {
    return m_latency.load(std::memory_order_relaxed);
}

bool PortAudioBackend::start() {
    if (isRunning()) return true;
    // Reset for each start, so the first callback of the new run asks for priority again and stall
    // counting begins from the present callback count.
    m_priorityAsked = false;
    m_stalledLooks = 0;
    m_callbacksSeen = m_callbacks.load(std::memory_order_relaxed);
    // `m_running` is set only once the stream has actually started, so `isRunning` never reports a
    // failed start.
    if (!m_stream || Pa_StartStream(static_cast<PaStream*>(m_stream)) != paNoError) return false;
    m_running.store(true, std::memory_order_release);
    return true;
}

void PortAudioBackend::stop() {
    if (!isRunning()) return;
    // Pa_StopStream returns once the last callback has finished.
    Pa_StopStream(static_cast<PaStream*>(m_stream));
    m_running.store(false, std::memory_order_release);
}

void PortAudioBackend::renderDevice(float* const* channels, unsigned long frames) noexcept {
    const ScopedThreadRole audio(ThreadRole::Audio);
    m_callbacks.fetch_add(1, std::memory_order_relaxed);
    if (m_channelCount == 2) {
        renderTo(channels, static_cast<int>(frames));
        return;
    }
    // The mono path renders in stereo blocks of at most kMonoBlock and averages them; 2500 frames,
    // for example, become blocks of 1024, 1024 and 452.
    float* stereo[2] = {m_monoScratch.data(), m_monoScratch.data() + kMonoBlock};
    for (unsigned long done = 0; done < frames;) {
        const int count = static_cast<int>(std::min<unsigned long>(frames - done, kMonoBlock));
        renderTo(stereo, count);
        for (int i = 0; i < count; ++i)
            channels[0][done + i] = 0.5f * (stereo[0][i] + stereo[1][i]);
        done += static_cast<unsigned long>(count);
    }
}

void PortAudioBackend::renderTo(float* const* outputs, int frames) noexcept {
    // The converter pulls from `m_renderer` through its own callback, so only one of the two paths
    // renders on each call.
    if (m_converter) {
        m_converter->render(outputs, frames);
    } else {
        m_renderer.render(outputs, frames);
    }
}

}  // namespace korvane
