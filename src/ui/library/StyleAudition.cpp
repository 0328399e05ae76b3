/*
 * Makes and plays a stereo loop of a style's groove A. loopFile gathers groove A's stem paths and
 * reuses the cached WAV when no stem is newer; otherwise it mixes the stems into one block, limits
 * the peak and writes the file. play hands that file to the audio service under kTag, and both
 * stop and the service's stop notice clear the playing style and call the change handler.
 */
#include "ui/library/StyleAudition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/VXAudioService.h"
#include "model/ContentLayout.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr double kContentRate = 44100.0;
// Groove A of a style is stem file index 1.
constexpr std::uint32_t kGrooveAFileIndex = 1;

std::vector<fs::path> grooveAStems(const VXStyle& style) {
    std::vector<fs::path> stems;
    const VXGenre& genre = style.genre();
    // The last channel is the metronome, which an audition leaves out.
    const std::size_t channels = genre.channelDescriptors().size() - 1;
    for (std::size_t c = 0; c < channels; ++c) {
        // Channels with no stem for groove A are skipped.
        if (auto path = ContentLayout::stemPath(
                genre, c, ContentLayout::stemIndex(style, kGrooveAFileIndex))) {
            stems.push_back(*path);
        }
    }
    return stems;
}

}  // namespace

StyleAudition::StyleAudition(VXAudioService* audio, fs::path folder)
    : m_audio(audio), m_folder(std::move(folder)) {
    if (m_audio) m_audio->addListener(this);
}

StyleAudition::~StyleAudition() {
    m_changed = nullptr;  // its owner is going away too
    stop();
    if (m_audio) m_audio->removeListener(this);
}

std::optional<fs::path> StyleAudition::loopFile(const VXStyle& style, const fs::path& folder,
                                                std::string* error) {
    auto fail = [error](std::string why) -> std::optional<fs::path> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto stems = grooveAStems(style);
    const fs::path file = folder / ("Style-" + std::to_string(style.number()) + "-" +
                                    std::to_string(style.bpm()) + "-groove-A.wav");
    std::error_code ec;
    const auto made = fs::last_write_time(file, ec);
    if (!ec) {
        bool fresh = true;
        for (const auto& stem : stems) {
            std::error_code stemError;
            const auto stemTime = fs::last_write_time(stem, stemError);
            // A stem whose time cannot be read does not make the cached file stale.
            if (!stemError && stemTime > made) fresh = false;
        }
        if (fresh) return file;
    }

    // One block at the style's tempo: what the engine plays when it trims groove A.
    if (style.bpm() == 0) return fail("style " + std::to_string(style.number()) + " has no tempo");
    const auto frames = static_cast<std::int64_t>(
        std::llround(style.beatCount() * 60.0 * kContentRate / static_cast<double>(style.bpm())));
    AudioBuffer mix(2, frames, kContentRate);
    mix.setFrameLength(frames);
    int read = 0;
    for (const auto& stem : stems) {
        const auto audio = AudioFileReader::readAll(stem, nullptr, AudioFileReader::kEngineFormat);
        if (!audio || audio->channelCount() < 1) continue;
        ++read;
        const std::int64_t n = std::min(frames, audio->frameLength());
        for (int c = 0; c < 2; ++c) {
            // A mono stem feeds both sides; a stem longer than the block is cut at the block's
            // end.
            const float* from = audio->channel(std::min(c, audio->channelCount() - 1));
            float* to = mix.channel(c);
            for (std::int64_t i = 0; i < n; ++i) to[i] += from[i];
        }
    }
    if (read == 0) return fail("no stem of groove A of style " + std::to_string(style.number()));
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c) {
        const float* samples = mix.channel(c);
        for (std::int64_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(samples[i]));
    }
    // Only a mix louder than 0.98 is scaled, and then down to exactly 0.98: a peak of 1.96 gets a
    // gain of 0.5. Quieter mixes stay as they are.
    if (peak > 0.98f) {
        const float gain = 0.98f / peak;
        for (int c = 0; c < 2; ++c) {
            float* samples = mix.channel(c);
            for (std::int64_t i = 0; i < frames; ++i) samples[i] *= gain;
        }
    }

    fs::create_directories(folder, ec);
    fs::path partial = file;
    // Writing to a .part file and renaming it only when complete keeps a half-written file from
    // being taken as a fresh cached loop.
    partial += ".part";
    std::string why;
    auto writer = WavFileWriter::create(partial, 44100, 2, &why);
    if (!writer) return fail(why);
    if (!writer->write(mix) || !writer->close()) {
        why = writer->error();
        fs::remove(partial, ec);
        return fail(why.empty() ? "the audition could not be written" : why);
    }
    fs::rename(partial, file, ec);
    if (ec) return fail(file.string() + ": " + ec.message());
    return file;
}

bool StyleAudition::play(const VXStyle& style) {
    // Stopping first keeps one style sounding at a time.
    stop();
    if (!m_audio) return false;
    const auto file = loopFile(style, m_folder);
    if (!file) return false;
    if (!m_audio->playSoundAtPath(*file, kTag, false, true)) return false;
    // Only the pointer is kept, so the style must stay alive for as long as playing() may be read.
    m_playing = &style;
    if (m_changed) m_changed();
    return true;
}

void StyleAudition::stop() {
    if (!m_playing) return;
    // Clearing first means that if the service reports the stop at once, soundDidStopPlaying finds
    // nothing playing, so the handler runs only once.
    m_playing = nullptr;
    if (m_audio) m_audio->stopSoundWithTag(kTag, false);
    if (m_changed) m_changed();
}

void StyleAudition::soundDidStopPlaying(const std::string& tag) {
    // Stops of other sounds, and stops after stop() has already run, are ignored.
    if (tag != kTag || !m_playing) return;
    m_playing = nullptr;
    if (m_changed) m_changed();
}

}  // namespace korvane
