/*
 * Builds a scratch content tree of WAV files whose constant levels name their source, and a rig
 * that runs the engine on the offline back end over that content. EngineContent's constructor
 * first sets up the storage roots and the catalogue, then writes every file the catalogue's layout
 * expects for each style. EngineRig points notifications at its virtual-time loop, reads settings
 * from the content's config root, then builds the engine from these collaborators. `render` pulls
 * audio in fixed chunks into `output` and advances the loop through the engine's offline clock.
 */
#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/ContentLayout.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/audio/WavFileWriter.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane::test {
namespace fs = std::filesystem;

namespace {

// WAV data under the content's names: lossless, so levels come back as written.
void writeLevel(const fs::path& path, std::int64_t frames, float level, bool square = false) {
    AudioBuffer audio(2, frames);
    audio.setFrameLength(frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        // Square files flip sign every 50 frames: frames 0–49 are at +level and frames 50–99 are
        // at −level.
        const float value = square && (i / 50) % 2 == 1 ? -level : level;
        audio.channel(0)[i] = value;
        audio.channel(1)[i] = value;
    }
    fs::create_directories(path.parent_path());
    auto writer = WavFileWriter::create(path);
    // A failed ASSERT only returns from this helper, so the constructor goes on to write the
    // remaining files.
    ASSERT_TRUE(writer && writer->write(audio) && writer->close()) << path;
}

}  // namespace

float EngineContent::stemLevel(int channel, std::uint32_t stem) {
    // Multiples of 2^-15, exact in 16-bit files.
    return channel == 0 ? static_cast<float>(stem) / 32.0f : static_cast<float>(stem) / 1024.0f;
}

Value EngineContent::descriptor() {
    return Value::parse(R"([
      {"Name": "Test", "SubGenres": [
        {"Name": "Test Beat", "Folder": "TestBeat", "File": "TB", "BPM": 600,
         "TimeSignature": 0, "Initial": true, "Descriptors": ["DRUMS", "PERC"], "Cymbals": [1],
         "Styles": [{"Number": 301, "BPM": 600, "TimeSignature": 0},
                    {"Number": 302, "BPM": 600, "TimeSignature": 2}]}
      ]}
    ])");
}

EngineContent::EngineContent(std::uint64_t)
    : roots{scratch.path() / "resources", scratch.path() / "library", scratch.path() / "documents",
            scratch.path() / "temp", scratch.path() / "config"},
      catalogue(std::make_unique<GenreCatalogue>(roots, EngineContent::descriptor(), warnings)) {
    const ContentLayout& layout = catalogue->layout();
    for (std::size_t s = 0; s < genre().styles().size(); ++s) {
        const VXStyle& st = style(s);
        const std::int64_t blockBeats = st.beatCount();
        const std::int64_t beat = kFramesPerBeat;
        writeLevel(layout.silencePath(st), blockBeats * beat, 0.0f);
        // Half a block is one bar, which is 4 beats in an 8-beat block.
        writeLevel(layout.countInPath(st.number()), blockBeats / 2 * beat, kCountInLevel);
        writeLevel(layout.cymbalPath(1, st), blockBeats * beat, kCymbalLevel);
        writeLevel(layout.metronomeTwoBarPath(st.number()), blockBeats * beat, kMetronomeLevel);
        // The ending metronome is the count-in file: one bar.
        EXPECT_EQ(layout.metronomeEndingPath(st.number()), layout.countInPath(st.number()));
        writeLevel(layout.metronomeOneBeatPath(st.number()), beat, kMetronomeLevel);
        for (int channel = 0; channel < 2; ++channel) {
            for (std::uint32_t index = 1; index <= 13; ++index) {
                const std::uint64_t stem = ContentLayout::stemIndex(st, index);
                // Only channel 0 plays the square. Channel 1's copy of that stem is written at 0,
                // so that groove sounds on one channel only.
                const bool square = channel == 0 && index == kSquareStem;
                writeLevel(
                    *ContentLayout::stemPath(genre(), static_cast<std::size_t>(channel), stem),
                    blockBeats * beat,
                    square ? kSquareAmplitude
                           : (index == kSquareStem ? 0.0f : stemLevel(channel, index)),
                    square);
            }
        }
    }
}

const VXGenre& EngineContent::genre() const { return *catalogue->genreByName("Test Beat"); }

const VXStyle& EngineContent::style(std::size_t index) const { return *genre().styles().at(index); }

// The content member is built before this body runs, so its config root exists when the settings
// are created. The settings are created before the engine, which holds settings.get().
EngineRig::EngineRig(AudioBackendFactory::Kind backend, std::function<void()> beforeBlockRead) {
    notifications.setMainRunLoop(&loop);
    settings = std::make_unique<UserSettings>(content.roots.config);
    engine = makeEngine(backend, std::move(beforeBlockRead));
}

std::unique_ptr<KVAudioEngine> EngineRig::makeEngine(AudioBackendFactory::Kind backend,
                                                     std::function<void()> beforeBlockRead) {
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = loop,
        .layout = content.catalogue->layout(),
        .notifications = notifications,
        .settings = settings.get(),
        .analytics = nullptr,
        .files = nullptr,
        .backend = backend,
        .backendOptions = {},
        .offlineClock = [this](double seconds) { loop.advanceTo(seconds); },
        .offlineChunkFrames = kChunkFrames,
        .beforeBlockRead = std::move(beforeBlockRead),
    };
    return std::make_unique<KVAudioEngine>(std::move(collaborators));
}

// The engine is destroyed before any member, including `output`.
EngineRig::~EngineRig() { engine.reset(); }

std::shared_ptr<VXTrack> EngineRig::makeTrack(const std::vector<Block>& blocks) {
    auto track = std::make_shared<VXTrack>();
    for (const Block& block : blocks) {
        track->addTrackItem(std::make_shared<VXTrackItem>(block.key, 0, block.type, block.beats));
    }
    return track;
}

void EngineRig::load(const std::shared_ptr<VXTrack>& track) {
    // The style is set before the track.
    engine->setCurrentStyle(&content.style(0));
    engine->setCurrentTrack(track);
}

void EngineRig::render(std::int64_t frames) {
    auto* offline = dynamic_cast<OfflineBackend*>(engine->graph().backend());
    ASSERT_NE(offline, nullptr);
    std::int64_t left = frames;
    while (left > 0) {
        // Chunks never exceed kChunkFrames: 1000 frames render as 441, 441 and 118.
        const std::int64_t chunk = std::min<std::int64_t>(left, kChunkFrames);
        // This keeps the total within the buffer's 60 seconds at 44100 frames per second.
        ASSERT_LE(output.frameLength() + chunk, output.capacity());
        const std::int64_t done = offline->renderFrames(chunk, &output);
        if (done < chunk) {
            // The graph is stopped: time passes in silence.
            output.setFrameLength(output.frameLength() + chunk - done);
            // The engine is told about the frames the stopped graph did not render, so its timing
            // keeps pace with the appended silence.
            engine->offlineTimePassed(chunk - done);
        }
        left -= chunk;
    }
}

}  // namespace korvane::test
