#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/EngineAssets.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/VXTrackItem.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

// The generated content pack, checked through the engine: every style's beat is a whole number
// of frames, and every file a block can ask for is there and long enough.
class ContentPack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pack of this build, or another one named the way the programs are told.
        const char* elsewhere = std::getenv("KORVANE_RESOURCES_DIR");
        m_roots.resources = elsewhere != nullptr && *elsewhere != '\0'
                                ? fs::path(elsewhere)
                                : fs::path(KORVANE_TEST_RESOURCES_DIR);
        // The build writes installed genres to a library folder beside the resources.
        m_roots.library = m_roots.resources.parent_path() / "library";
        if (!fs::exists(m_roots.resources / "GenreDescriptor.plist")) {
            GTEST_SKIP() << "no content pack at " << m_roots.resources
                         << " (configure with KORVANE_BUILD_CONTENT=ON)";
        }
        m_catalogue = GenreCatalogue::load(m_roots, m_warnings);
        ASSERT_TRUE(m_catalogue.has_value());
    }

    // Frames in the file, or -1 when it does not open.
    static std::int64_t lengthOf(const fs::path& path) {
        const auto reader = AudioFileReader::open(path);
        return reader ? reader->length() : -1;
    }

    StorageRoots m_roots;
    std::ostringstream m_warnings;
    std::optional<GenreCatalogue> m_catalogue;
};

TEST_F(ContentPack, EveryStyleHasWholeBeatsAndEveryFileItsBlocksNeed) {
    ASSERT_FALSE(m_catalogue->genres().empty());
    DecodedFileCache files;
    EngineAssets assets(m_catalogue->layout(), files);
    int styles = 0;
    for (const auto& top : m_catalogue->genres()) {
        for (const auto& genre : top->subGenres()) {
            for (const auto& style : genre->styles()) {
                SCOPED_TRACE(genre->name() + " style " + std::to_string(style->number()));
                ++styles;
                assets.setCurrentGenre(genre.get());
                assets.setCurrentStyle(style.get());
                assets.calculateFramesPerBeat();
                const std::int64_t perBeat = assets.framesPerBeat();
                const std::int64_t block = perBeat * style->beatCount();
                ASSERT_GT(perBeat, 0);
                EXPECT_EQ(files.file(*assets.assetPathForSilence())->frameLength(), block);
                EXPECT_EQ(files.file(*assets.assetPathForSilence())->sampleRate(), 44100.0);

                // Stems: every index of the style on every instrument channel.
                for (std::size_t channel = 0; channel + 1 < genre->channelDescriptors().size();
                     ++channel) {
                    for (std::uint32_t index = 1; index <= ContentLayout::kStemsPerStyle; ++index) {
                        const fs::path stem = *ContentLayout::stemPath(
                            *genre, channel, ContentLayout::stemIndex(*style, index));
                        EXPECT_GE(lengthOf(stem), block) << stem;
                    }
                }
                const VXTrackItem twoBars(0, 0, 0, style->beatCount());
                const VXTrackItem oneBeat(0, 0, 0, 1);
                const VXTrackItem ending(0, 0, 4, style->beatCount());
                EXPECT_GE(lengthOf(*assets.metronomeFileForTrackItem(twoBars)), block);
                EXPECT_GE(lengthOf(*assets.metronomeFileForTrackItem(oneBeat)), perBeat);
                EXPECT_GE(lengthOf(*assets.metronomeFileForTrackItem(ending)), block / 2);
                const auto countIn = assets.countInBuffer();
                ASSERT_TRUE(countIn);
                EXPECT_EQ(countIn->frameLength(), block / 2);  // one bar
                for (const std::int64_t id : genre->cymbalIds()) {
                    EXPECT_GT(lengthOf(m_catalogue->layout().cymbalPath(id, *style)), 0) << id;
                }
            }
        }
    }
    EXPECT_GT(styles, 0);
}

}  // namespace
}  // namespace korvane
