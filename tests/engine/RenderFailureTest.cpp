// What recording and rendering do when a file cannot be read or written: the cause is reported
// naming the file, an earlier finished file survives, and nothing half-written is left.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineTestRig.h"
#include "engine/EngineAssets.h"
#include "engine/RenderSession.h"
#include "model/ContentLayout.h"
#include "model/VXStyle.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/WavFileWriter.h"
#include "support/SmallDisk.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// Two 8-beat items keyed 0 and 1, their other fields 0, in a track given a name and an author.
std::shared_ptr<VXTrack> twoBlocks() {
    auto track = std::make_shared<VXTrack>();
    track->setTrackName("Take");
    track->setTrackAuthor("Me");
    for (int key : {0, 1}) track->addTrackItem(std::make_shared<VXTrackItem>(key, 0, 0, 8));
    return track;
}

// Renders twoBlocks in the first style with working files in the content's temp folder, which the
// stem test counts to show none is left behind.
RenderSession::Job jobFor(const EngineContent& content) {
    RenderSession::Job job;
    job.track = twoBlocks();
    job.style = &content.style(0);
    job.tempFolder = content.roots.temp;
    return job;
}

// Errors land in error rather than throwing, so a folder that is missing or cannot be listed
// counts only the entries read before the error, possibly 0.
std::size_t filesIn(const fs::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

TEST(ContentFaults, AFileThatCannotBeReadIsNamedWithItsCause) {
    EngineContent content;
    DecodedFileCache files;
    EngineAssets assets(content.catalogue->layout(), files);
    assets.setCurrentGenre(&content.genre());
    assets.setCurrentStyle(&content.style(0));
    assets.calculateFramesPerBeat();
    const fs::path folder = content.scratch / "spoilt";
    // A folder bearing an audio file's name, so that reading it gives the folder cause rather than
    // the missing one.
    fs::create_directories(folder / "a folder.m4a");
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        const char* cause;
    };
    for (const Case& c : std::vector<Case>{
             {"missing.m4a", "", "missing"},
             {"a folder.m4a", "", "a folder, not an audio file"},
             {"garbage.m4a", std::string(4096, '\x37'), "not readable audio"},
         }) {
        const fs::path path = folder / c.name;
        // Only the garbage case writes a file, 4096 copies of one byte; missing.m4a is never
        // created.
        if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_FALSE(assets.bufferFromFile(path, 0, 0, false, 8, true)) << c.name;
    }
    // Faults are listed in the order the files were first asked for; the third cause need only
    // begin with its phrase, leaving room for any detail after it.
    const auto faults = assets.contentFaults();
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0], (EngineAssets::ContentFault{folder / "missing.m4a", "missing"}));
    EXPECT_EQ(faults[1].cause, "a folder, not an audio file");
    EXPECT_EQ(faults[2].cause.rfind("not readable audio", 0), 0u) << faults[2].cause;
    // Asked for again, a file is listed once.
    assets.bufferFromFile(folder / "missing.m4a", 0, 0, false, 8, true);
    EXPECT_EQ(assets.contentFaultCount(), 3u);
}

TEST(RenderFailures, AMissingStemFailsTheRenderingNamingIt) {
    EngineContent content;
    const fs::path stem = *ContentLayout::stemPath(
        content.genre(), 1, ContentLayout::stemIndex(content.style(0), 3));  // groove B
    // Deleting this one stem makes the render fail on it, and exactly that one fault is expected,
    // with its path in the error text.
    fs::remove(stem);
    RenderSession session(content.catalogue->layout(), nullptr, jobFor(content));
    const RenderSession::Outcome outcome = session.run();
    EXPECT_FALSE(outcome.rendered);
    EXPECT_EQ(outcome.error, "cannot read " + stem.string() + ": missing");
    ASSERT_EQ(outcome.contentFaults.size(), 1u);
    EXPECT_EQ(outcome.contentFaults[0].path, stem);
    // The temp folder must be empty afterwards: a failed render keeps no working file.
    EXPECT_EQ(filesIn(content.roots.temp), 0u);
}

// A capture of the whole timeline (a stem's pass) whose folder was removed under the running
// program (the temporary one, say) names that as the cause, never taken for a rendering that
// held only silence.
TEST(RenderFailures, AnUntrimmedCaptureIntoAFolderThatIsGoneSaysSo) {
    EngineContent content;
    RenderSession::Job job = jobFor(content);
    job.trimSilence = false;
    // The folder named gone does not exist; the expected error names outputPath itself with the
    // system's text for ENOENT, and the folder must not be created along the way.
    job.outputPath = content.scratch / "gone" / "take.wav";
    RenderSession session(content.catalogue->layout(), nullptr, job);
    const RenderSession::Outcome outcome = session.run();
    EXPECT_FALSE(outcome.rendered);
    EXPECT_EQ(outcome.error,
              "cannot create " + job.outputPath.string() + ": No such file or directory");
    EXPECT_FALSE(fs::exists(content.scratch / "gone"));
}

TEST(RenderFailures, AFullDiskKeepsTheEarlierFileAndSaysWhy) {
    EngineContent content;
    testing::SmallDisk disk(content.scratch / "small", 48);
    // SmallDisk mounts a tmpfs at that path; mounting needs root, so without it the test is
    // skipped rather than failed.
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    RenderSession::Job job = jobFor(content);
    job.outputPath = disk.path() / "take.wav";
    // This earlier file must keep its text and stay the only entry on the disk, so the failed
    // render replaces nothing and leaves no partial file beside it.
    std::ofstream(job.outputPath) << "the earlier take";
    RenderSession session(content.catalogue->layout(), nullptr, job);
    const RenderSession::Outcome outcome = session.run();
    EXPECT_FALSE(outcome.rendered);
    EXPECT_NE(outcome.error.find("No space left on device"), std::string::npos) << outcome.error;
    std::ifstream kept(job.outputPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the earlier take");
    EXPECT_EQ(filesIn(disk.path()), 1u);
}

TEST(WavFileWriterFailures, AWriteThatCannotLandIsReported) {
    std::string why;
    // On Linux /dev/full opens but fails writes with ENOSPC, whose text the writer is expected to
    // report.
    auto writer = WavFileWriter::create("/dev/full", 44100, 2, &why);
    if (!writer) GTEST_SKIP() << "/dev/full cannot be opened here: " << why;
    std::vector<float> left(44100, 0.5f), right(44100, -0.5f);
    const float* channels[2] = {left.data(), right.data()};
    bool written = true;
    // Up to eight one-second stereo writes at 44100 Hz, stopping at the first failure; since
    // buffered data may fail only when flushed at close, the check accepts a failure from either.
    for (int i = 0; i < 8 && written; ++i) written = writer->write(channels, 2, 44100);
    const bool closed = writer->close();
    EXPECT_FALSE(written && closed);
    EXPECT_EQ(writer->error(), "No space left on device");
}

}  // namespace
}  // namespace korvane::test
