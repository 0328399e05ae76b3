#include "platform/audio/graph/PortAudioBackend.h"

#include <portaudio.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioRenderer.h"
#include "platform/audio/graph/RateConverter.h"
#include "platform/audio/graph/ThreadPriorities.h"

namespace korvane {

namespace {

constexpr double kGraphRate = 44100.0;
constexpr int kMonoBlock = 1024;

std::string describe(const char* what, PaError error) {
    return std::string(what) + ": " + Pa_GetErrorText(error);
}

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

std::unique_ptr<PortAudioBackend> PortAudioBackend::open(AudioRenderer& renderer,
                                                         std::string* whyNot) {
    auto fail = [whyNot](std::string reason) -> std::unique_ptr<PortAudioBackend> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    if (const PaError error = Pa_Initialize(); error != paNoError) {
        return fail(describe("PortAudio did not start", error));
    }
    // From here on the backend owns one PortAudio initialisation and releases it when destroyed.
    auto backend = std::make_unique<PortAudioBackend>(Key{}, renderer);
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return fail("no default output device");
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 1) return fail("the default device has no outputs");
    backend->m_deviceName = info->name ? info->name : "";
    backend->m_channelCount = std::min(info->maxOutputChannels, 2);

    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = backend->m_channelCount;
    parameters.sampleFormat = paFloat32 | paNonInterleaved;
    parameters.suggestedLatency = info->defaultHighOutputLatency;

    double rate = kGraphRate;
    if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) {
        rate = info->defaultSampleRate;
        backend->m_converter = std::make_unique<RateConverter>(renderer, rate);
        if (!backend->m_converter->isValid()) return fail("cannot convert to the device's rate");
    }
    backend->m_deviceRate = rate;
    if (backend->m_channelCount == 1) backend->m_monoScratch.resize(2 * kMonoBlock);

    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified, paClipOff,
                      &streamCallback, backend.get());
    if (error != paNoError) return fail(describe("the output device did not open", error));
    backend->m_stream = stream;
    return backend;
}

PortAudioBackend::~PortAudioBackend() {
    stop();
    if (m_stream) Pa_CloseStream(static_cast<PaStream*>(m_stream));
    Pa_Terminate();
}

void PortAudioBackend::raisePriorityOnce() noexcept {
    if (m_priorityAsked) return;
    m_priorityAsked = true;
    // Host APIs such as ALSA leave the callback thread at normal priority; ask for a real-time
    // one above the engine's render-time thread. Without the privilege it stays as it is.
    sched_param param{};
    int policy = SCHED_OTHER;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR)) {
        return;  // the host API already runs it in real time
    }
    param.sched_priority = ThreadPriorities::kAudio;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

double PortAudioBackend::outputLatencySeconds() const {
    if (!m_stream) return 0.0;
    const PaStreamInfo* info = Pa_GetStreamInfo(static_cast<PaStream*>(m_stream));
    return info != nullptr ? info->outputLatency : 0.0;
}

bool PortAudioBackend::start() {
    if (isRunning()) return true;
    m_priorityAsked = false;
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
    if (m_channelCount == 2) {
        renderTo(channels, static_cast<int>(frames));
        return;
    }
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
    if (m_converter) {
        m_converter->render(outputs, frames);
    } else {
        m_renderer.render(outputs, frames);
    }
}

}  // namespace korvane
