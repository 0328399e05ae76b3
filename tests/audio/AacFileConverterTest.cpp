/*
 * Tests AacFileConverter, which turns a WAV recording into an M4A away from the calling thread and
 * reports the result through one of two callbacks queued on a run loop. Each test writes a tone
 * WAV into a scratch folder, starts the converter and calls wait(), and only then drives the
 * VirtualTimeRunLoop with runUntilIdle, since the callbacks run there. The tests cover a
 * conversion that succeeds, a missing input, a converter destroyed mid-run, and one destroyed from
 * inside its own success callback.
 */
#include <gtest/gtest.h>

#include <optional>

#include "AudioTestSupport.h"
#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/AacFileConverter.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::tone;

class AacFileConverterThreads : public ::testing::Test {
  protected:
    // EXPECT is used instead of ASSERT because ASSERT cannot return from a function that returns a
    // value; the path is returned even if writing failed.
    fs::path writeRecording(std::int64_t frames) {
        const fs::path wav = m_scratch / "take.wav";
        auto writer = WavFileWriter::create(wav);
        EXPECT_TRUE(writer && writer->write(tone(2, frames)) && writer->close());
        return wav;
    }
    std::size_t filesInScratch() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_scratch.path()), fs::directory_iterator()));
    }

    ScratchFolder m_scratch;
    VirtualTimeRunLoop m_loop;
    std::optional<fs::path> m_finished;
    std::optional<std::string> m_failed;
};

TEST_F(AacFileConverterThreads, ReportsOnTheMainQueueWithAFileOfTheSameLength) {
    // 100003 frames is not a multiple of 1024, so the exact length checked below shows that the
    // partial last frame is kept.
    const fs::path wav = writeRecording(100003);
    AacFileConverter converter(m_loop, wav, m_scratch / "take.m4a");
    ASSERT_TRUE(converter.start([&](const fs::path& m4a) { m_finished = m4a; },
                                [&](const std::string& error) { m_failed = error; }));
    // A second start on a converter that is already started is refused.
    EXPECT_FALSE(converter.start(nullptr, nullptr));
    converter.wait();
    EXPECT_FALSE(converter.isRunning());
    // wait() has returned, yet the report is still queued on the loop, so nothing has been
    // reported.
    EXPECT_FALSE(m_finished.has_value());  // only the main queue reports
    m_loop.runUntilIdle();
    ASSERT_EQ(m_finished, m_scratch / "take.m4a");
    EXPECT_FALSE(m_failed.has_value());
    const auto reader = AudioFileReader::open(*m_finished);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->length(), 100003);
    EXPECT_EQ(reader->channelCount(), 2);
}

TEST_F(AacFileConverterThreads, AMissingRecordingFailsWithoutAFile) {
    AacFileConverter converter(m_loop, m_scratch / "absent.wav", m_scratch / "out.m4a");
    converter.start([&](const fs::path& m4a) { m_finished = m4a; },
                    [&](const std::string& error) { m_failed = error; });
    converter.wait();
    m_loop.runUntilIdle();
    EXPECT_FALSE(m_finished.has_value());
    ASSERT_TRUE(m_failed.has_value());
    EXPECT_FALSE(m_failed->empty());
    // Zero entries: no output file and no leftover temporary.
    EXPECT_EQ(filesInScratch(), 0u);
}

TEST_F(AacFileConverterThreads, DroppingTheConverterStopsItAndSilencesItsReport) {
    const fs::path wav = writeRecording(441000);
    {
        AacFileConverter converter(m_loop, wav, m_scratch / "take.m4a");
        converter.start([&](const fs::path& m4a) { m_finished = m4a; },
                        [&](const std::string& error) { m_failed = error; });
    }
    m_loop.runUntilIdle();
    EXPECT_FALSE(m_finished.has_value());
    EXPECT_FALSE(m_failed.has_value());
    // Either the conversion was stopped and left nothing, or it had already completed.
    const std::size_t files = filesInScratch();
    // One file is the WAV alone; two mean the M4A was finished before the converter was dropped.
    EXPECT_TRUE(files == 1 || (files == 2 && fs::exists(m_scratch / "take.m4a")));
}

TEST_F(AacFileConverterThreads, TheConverterMayBeDroppedFromItsOwnReport) {
    const fs::path wav = writeRecording(1000);
    auto converter = std::make_unique<AacFileConverter>(m_loop, wav, m_scratch / "take.m4a");
    converter->start(
        [&](const fs::path& m4a) {
            m_finished = m4a;
            // Resetting the owner from inside the callback destroys the converter while its report
            // is running; the test passes if that does not crash.
            converter.reset();
        },
        [&](const std::string& error) { m_failed = error; });
    converter->wait();
    m_loop.runUntilIdle();
    EXPECT_TRUE(m_finished.has_value());
    EXPECT_EQ(converter, nullptr);
}

}  // namespace
}  // namespace korvane
