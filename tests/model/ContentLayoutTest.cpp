/*
 * Checks how ContentLayout turns genres, styles and indexes into file paths. Stems of genres
 * marked "Initial" sit under the resources root, and other genres' stems sit under the library's
 * Genres folder. Metronome, cymbal and silence clips follow fixed name patterns built from a
 * style's number, tempo and time-signature code. The fixture builds one layout from fixed roots
 * and parses genres from JSON text against it, so every expected path can be written out
 * literally.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/ContentLayout.h"
#include "model/VXGenre.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

class ContentLayoutTest : public ::testing::Test {
  protected:
    // Only the resources and library roots are set, which is why every expected path starts with
    // "/res" or "/lib".
    ContentLayoutTest() : m_layout(roots()) {}
    static StorageRoots roots() {
        StorageRoots roots;
        roots.resources = "/res";
        roots.library = "/lib";
        return roots;
    }
    // Parses the JSON text into a genre bound to the fixture's layout, from which its stem and
    // resource paths are resolved.
    VXGenre genre(const char* json) const { return VXGenre(Value::parse(json), m_layout); }
    ContentLayout m_layout;
};

TEST_F(ContentLayoutTest, StemsLieInNumberedChannelFolders) {
    const VXGenre builtIn{Value::parse(R"({"Folder": "Pop Folder", "File": "PP", "Initial": true,
        "Descriptors": ["DRUMS", "BASS"], "Styles": [{"Number": 5}, {"Number": 6}]})"),
                          m_layout};
    const VXGenre installed{Value::parse(R"({"Folder": "Dub", "File": "DB",
        "Descriptors": ["DRUMS"], "Styles": [{"Number": 8}]})"),
                            m_layout};
    const VXStyle& first = *builtIn.styles()[0];
    const VXStyle& second = *builtIn.styles()[1];
    struct Case {
        const VXGenre* genre;
        std::size_t channelIndex;
        std::uint64_t stemIndex;
        const char* path;
    };
    for (const Case& c : {
             // The expected file numbers fit an offset of 13 per style position: the first style's
             // 1 stays 1, while the second style's 13 gives 26 and its 4 gives 17. Channel folders
             // count from 1, so index 2 is "ch3", a METRONOME channel added after the listed
             // descriptors.
             Case{&builtIn, 0, ContentLayout::stemIndex(first, 1),
                  "/res/Pop Folder/PP ch1 DRUMS/PP DRUMS_1.m4a"},
             {&builtIn, 1, ContentLayout::stemIndex(second, 13),
              "/res/Pop Folder/PP ch2 BASS/PP BASS_26.m4a"},
             {&builtIn, 2, ContentLayout::stemIndex(second, 4),
              "/res/Pop Folder/PP ch3 METRONOME/PP METRONOME_17.m4a"},
             {&installed, 0, ContentLayout::stemIndex(*installed.styles()[0], 7),
              "/lib/Genres/Dub/DB ch1 DRUMS/DB DRUMS_7.m4a"},
         }) {
        EXPECT_EQ(ContentLayout::stemPath(*c.genre, c.channelIndex, c.stemIndex), fs::path(c.path));
    }
    // Past the last channel there is no path: the built-in genre has three channels (two listed
    // plus the metronome), the installed one two.
    EXPECT_EQ(ContentLayout::stemPath(builtIn, 3, 1), std::nullopt);
    EXPECT_EQ(ContentLayout::stemPath(installed, 2, 1), std::nullopt);
}

TEST_F(ContentLayoutTest, ResourceFilesFollowTheirNamingPatterns) {
    const VXGenre funk = genre(R"({"File": "FK", "PDF": "Funk Notes",
        "Styles": [{"Number": 42, "BPM": 96, "TimeSignature": 3},
                   {"Number": 43, "BPM": 120, "TimeSignature": 9},
                   {"Number": 44, "BPM": 70, "TimeSignature": 1}]})");
    const VXStyle& twelveEight = *funk.styles()[0];
    const VXStyle& unknownCode = *funk.styles()[1];
    const VXStyle& sixEight = *funk.styles()[2];
    struct Case {
        fs::path actual;
        const char* expected;
    };
    for (const Case& c : {
             // The count-in reuses the ending clip's file, and time-signature code 1 gives the 6-8
             // tag.
             Case{m_layout.genreDescriptorPath(), "/res/GenreDescriptor.plist"},
             {m_layout.metronomeTwoBarPath(42), "/res/Drum42 2 BAR.m4a"},
             {m_layout.metronomeEndingPath(42), "/res/Drum42 1 BAR END.m4a"},
             {m_layout.metronomeOneBeatPath(42), "/res/Drum42 1 BEAT.m4a"},
             {m_layout.countInPath(42), "/res/Drum42 1 BAR END.m4a"},
             // 12/8 shares the 4/4 file tag; an unknown code has an empty one.
             {m_layout.cymbalPath(3, twelveEight), "/res/CYMBAL 3 96 BPM 4-4.m4a"},
             {m_layout.cymbalPath(1, unknownCode), "/res/CYMBAL 1 120 BPM .m4a"},
             {m_layout.silencePath(sixEight), "/res/SILENCE 70 BPM 6-8.m4a"},
             {m_layout.silencePath(twelveEight), "/res/SILENCE 96 BPM 4-4.m4a"},
             {m_layout.styleImagePath(twelveEight), "/res/42.png"},
             {m_layout.genrePdfPath(funk).value_or(""), "/res/Funk Notes.pdf"},
             {ContentLayout::demoPath("/res", "FK-42a"), "/res/FK-42a.kvd"},
         }) {
        EXPECT_EQ(c.actual, fs::path(c.expected));
    }
    // A genre without a "PDF" entry gives nullopt rather than an empty path.
    EXPECT_EQ(m_layout.genrePdfPath(genre("{}")), std::nullopt);
    EXPECT_EQ(ContentLayout::tempoTag(100, 4), "100 BPM 5-4");
}

TEST_F(ContentLayoutTest, NamesStayBelowTheirFolder) {
    StorageRoots trailing = roots();
    trailing.resources = "/res/";
    const ContentLayout layout(trailing);
    // A trailing slash on the root does not double the separator before a plain file name.
    EXPECT_EQ(layout.genreDescriptorPath().string(), "/res/GenreDescriptor.plist");
    // A folder name starting with "/" is appended as text instead of replacing the root, giving
    // "/res//abs". The first argument picks the root: 0 the resources, 1 the library's Genres
    // folder.
    EXPECT_EQ(layout.baseFolder(0, "/abs").string(), "/res//abs");
    EXPECT_EQ(layout.baseFolder(1, "Sub/Folder").string(), "/lib/Genres/Sub/Folder");
}

}  // namespace
}  // namespace korvane
