#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::ScratchFolder;

// WAV files of known shape: frame i of channel c holds (i + 1) / 65536 * (c ? -1 : 1), so
// every slice can be checked by value.
class DecodedFileCacheTest : public ::testing::Test {
  protected:
    fs::path writeRamp(const std::string& name, std::int64_t frames) {
        AudioBuffer ramp(2, frames);
        ramp.setFrameLength(frames);
        for (std::int64_t i = 0; i < frames; ++i) {
            ramp.channel(0)[i] = static_cast<float>(i % 30000 + 1) / 65536.0f;
            ramp.channel(1)[i] = -ramp.channel(0)[i];
        }
        const fs::path path = m_scratch / name;
        auto writer = WavFileWriter::create(path);
        EXPECT_TRUE(writer && writer->write(ramp) && writer->close());
        return path;
    }
    static std::size_t bytesFor(std::int64_t frames) {
        return static_cast<std::size_t>(frames) * 2 * sizeof(float);
    }

    ScratchFolder m_scratch;
};

struct SliceCase {
    std::int64_t start;
    std::int64_t frames;
    std::int64_t capacity;
    std::int64_t expected;
};

TEST_F(DecodedFileCacheTest, SlicesMatchTheDecoderAndStopAtTheEnds) {
    const fs::path path = writeRamp("ramp.wav", 10000);
    const auto whole = AudioFileReader::readAll(path);
    ASSERT_TRUE(whole.has_value());
    DecodedFileCache cache;
    const std::vector<SliceCase> cases = {
        {0, 10000, 10000, 10000},  // everything
        {2500, 1000, 4000, 1000},  // from the middle
        {9000, 5000, 5000, 1000},  // past the end: what the file has
        {100, 5000, 300, 300},     // the buffer's capacity bounds it
        {10000, 10, 10, 0},        // at the end: empty
        {20000, 10, 10, 0},        // beyond the end: empty
        {-50, 100, 100, 100},      // before the start reads from the start
        {0, 0, 10, 0},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "+" << c.frames);
        AudioBuffer slice(2, c.capacity);
        ASSERT_TRUE(cache.readSlice(path, c.start, c.frames, slice));
        ASSERT_EQ(slice.frameLength(), c.expected);
        const std::int64_t from = std::max<std::int64_t>(c.start, 0);
        for (int ch = 0; ch < 2; ++ch) {
            for (std::int64_t i = 0; i < slice.frameLength(); ++i) {
                ASSERT_EQ(slice.channel(ch)[i], whole->channel(ch)[from + i]);
            }
        }
    }
    AudioBuffer mono(1, 10);
    EXPECT_FALSE(cache.readSlice(path, 0, 10, mono));  // too few channels for a stereo file
    EXPECT_FALSE(cache.readSlice(m_scratch / "absent.wav", 0, 10, mono));
}

TEST_F(DecodedFileCacheTest, KeepsRecentlyUsedFilesWithinTheByteLimit) {
    const fs::path a = writeRamp("a.wav", 1000);
    const fs::path b = writeRamp("b.wav", 1000);
    const fs::path c = writeRamp("c.wav", 1000);
    const fs::path big = writeRamp("big.wav", 5000);
    DecodedFileCache cache(bytesFor(2000));  // room for two small files

    const auto firstA = cache.file(a);
    const auto firstB = cache.file(b);
    ASSERT_TRUE(firstA && firstB);
    EXPECT_EQ(cache.file(a), firstA);   // served from memory, and now the most recent
    const auto firstC = cache.file(c);  // pushes out b, the least recently used
    EXPECT_EQ(cache.bytesHeld(), bytesFor(2000));
    EXPECT_EQ(cache.file(a), firstA);
    EXPECT_EQ(cache.file(c), firstC);
    EXPECT_NE(cache.file(b), firstB);  // decoded again

    // A file larger than the limit is served but not kept, and pushes nothing else out.
    const auto bigFile = cache.file(big);
    ASSERT_TRUE(bigFile);
    EXPECT_EQ(bigFile->frameLength(), 5000);
    EXPECT_LE(cache.bytesHeld(), bytesFor(2000));

    cache.setByteLimit(bytesFor(1000));
    EXPECT_EQ(cache.bytesHeld(), bytesFor(1000));
    cache.clear();
    EXPECT_EQ(cache.bytesHeld(), 0u);
    EXPECT_EQ(firstA->frameLength(), 1000);  // buffers handed out outlive the cache's copy
}

TEST_F(DecodedFileCacheTest, NoticesAFileChangedOrRemovedOnDisk) {
    const fs::path path = writeRamp("stem.wav", 1000);
    DecodedFileCache cache;
    ASSERT_EQ(cache.file(path)->frameLength(), 1000);
    writeRamp("stem.wav", 3000);
    ASSERT_TRUE(cache.file(path));
    EXPECT_EQ(cache.file(path)->frameLength(), 3000);
    fs::remove(path);
    EXPECT_FALSE(cache.file(path));
    EXPECT_EQ(cache.bytesHeld(), 0u);
}

TEST_F(DecodedFileCacheTest, ThreadsAskingAtOnceShareOneDecode) {
    std::vector<fs::path> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(writeRamp("f" + std::to_string(i) + ".wav", 20000));
    DecodedFileCache cache;
    constexpr int kThreads = 4;
    std::vector<std::vector<std::shared_ptr<const AudioBuffer>>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const fs::path& path : paths) {
                    AudioBuffer slice(2, 100);
                    cache.readSlice(path, 50, 100, slice);
                    seen[t].push_back(cache.file(path));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < seen[t].size(); ++i) {
            ASSERT_TRUE(seen[t][i]);
            EXPECT_EQ(seen[t][i], seen[0][i % paths.size()]) << "thread " << t;
        }
    }
    EXPECT_EQ(cache.bytesHeld(), 3 * bytesFor(20000));
}

}  // namespace
}  // namespace korvane
