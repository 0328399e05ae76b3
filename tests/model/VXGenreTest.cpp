/*
 * Builds VXGenre objects from JSON dictionaries together with a ContentLayout made from the
 * fixture's storage roots. It checks what a genre derives: its channel list, its type and base
 * folder, demo file names and paths, defaults for missing keys, and links from styles and
 * sub-genres back to their owner. Each genre is built in one step from a dictionary and a layout
 * and is then only read through its getters. One test creates real files in a scratch folder so
 * that demo paths can be checked against the file system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/ContentLayout.h"
#include "model/VXGenre.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

class VXGenreTest : public ::testing::Test {
  protected:
    // gtest builds a fresh fixture for each test, so a test that points the resources root
    // somewhere else does not affect the other tests.
    VXGenreTest() {
        m_roots.resources = "/app/resources";
        m_roots.library = "/home/me/.local/share/korvane";
    }
    StorageRoots m_roots;
};

TEST_F(VXGenreTest, ChannelsEndWithTheMetronome) {
    struct Case {
        const char* descriptors;  // JSON for the "Descriptors" value; null: key absent
        std::vector<std::string> channels;
    };
    // The metronome channel is appended last in every case: when descriptors are absent, when they
    // are an empty array, and when the value is a string instead of an array.
    for (const Case& c : {Case{nullptr, {"METRONOME"}},
                          {"[]", {"METRONOME"}},
                          {R"(["DRUMS", "BASS"])", {"DRUMS", "BASS", "METRONOME"}},
                          // An unreadable entry keeps its place so later channels keep numbers.
                          {R"(["DRUMS", 5, "TAMB"])", {"DRUMS", "", "TAMB", "METRONOME"}},
                          {R"("DRUMS")", {"METRONOME"}}}) {
        Value dictionary = {{"Name", "G"}};
        // A null pointer leaves the key out completely, which is not the same as storing a JSON
        // null.
        if (c.descriptors != nullptr) dictionary["Descriptors"] = Value::parse(c.descriptors);
        const VXGenre genre(dictionary, ContentLayout(m_roots));
        EXPECT_EQ(genre.channelDescriptors(), c.channels) << dictionary.dump();
        EXPECT_EQ(genre.channelDescriptors().back(), VXGenre::kMetronomeChannel);
    }
}

TEST_F(VXGenreTest, InitialDecidesTypeAndBaseFolder) {
    struct Case {
        Value initial;  // null: key absent
        std::int64_t type;
        const char* baseFolder;
    };
    // True or the string "YES" gives type 0 with the folder under the resources root. False, 0 or
    // an absent key gives type 1 with the folder under the library root's Genres folder.
    for (const Case& c : {Case{true, 0, "/app/resources/Rock Folder"},
                          {false, 1, "/home/me/.local/share/korvane/Genres/Rock Folder"},
                          {Value(), 1, "/home/me/.local/share/korvane/Genres/Rock Folder"},
                          {"YES", 0, "/app/resources/Rock Folder"},
                          {0, 1, "/home/me/.local/share/korvane/Genres/Rock Folder"}}) {
        Value dictionary = {{"Name", "Rock"}, {"Folder", "Rock Folder"}};
        // A default Value is null, so the absent case writes no Initial key at all.
        if (!c.initial.is_null()) dictionary["Initial"] = c.initial;
        const VXGenre genre(dictionary, ContentLayout(m_roots));
        EXPECT_EQ(genre.type(), c.type) << c.initial;
        EXPECT_EQ(genre.baseFolder(), fs::path(c.baseFolder)) << c.initial;
    }
}

TEST_F(VXGenreTest, DemoTracksNameTheirDocuments) {
    const Value dictionary = Value::parse(R"({
        "Name": "Funk", "File": "FK",
        "TrackSamples": ["Intro", "Verse", "Outro"],
        "Styles": [{"Number": 12, "TrackSamples": ["First", "Second", "Third"]},
                   {"Number": 13, "TrackSamples": ["Only"]},
                   {"Number": 14}]
    })");
    const VXGenre genre(dictionary, ContentLayout(m_roots));
    // Pairs each demo's title with its file name so that a whole list can be compared in one
    // expectation.
    auto fileNames = [](const std::vector<VXTrackSample>& samples) {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& s : samples) result.emplace_back(s.title(), s.fileName());
        return result;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Demos of the genre are named with the File prefix, a dash and their 1-based position in the
    // list.
    EXPECT_EQ(fileNames(genre.trackSamples()),
              (Pairs{{"Intro", "FK-1"}, {"Verse", "FK-2"}, {"Outro", "FK-3"}}));
    ASSERT_EQ(genre.styles().size(), 3u);
    // The second and third demos of a style share the "b" document.
    EXPECT_EQ(fileNames(genre.styles()[0]->trackSamples()),
              (Pairs{{"First", "FK-12a"}, {"Second", "FK-12b"}, {"Third", "FK-12b"}}));
    // A style's demo names add the style number and a letter. A style with one demo gets only the
    // "a" name, and a style without TrackSamples has no demos.
    EXPECT_EQ(fileNames(genre.styles()[1]->trackSamples()), (Pairs{{"Only", "FK-13a"}}));
    EXPECT_TRUE(genre.styles()[2]->trackSamples().empty());
}

TEST_F(VXGenreTest, DemoFullPathOnlyWhenTheDocumentExists) {
    // The process id in the folder name keeps parallel test runs apart. Removing the folder first
    // clears anything left over from an earlier run.
    const fs::path scratch =
        fs::temp_directory_path() / ("korvane-genre-demos-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "FK-2.kvd");  // a folder is not a document
    std::ofstream(scratch / "FK-1.kvd") << "{}";
    std::ofstream(scratch / "FK-7a.kvd") << "{}";
    // Demo documents are looked up under the resources root with a .kvd extension, even though
    // this genre has no Initial key and therefore gets type 1.
    m_roots.resources = scratch;
    const Value dictionary = Value::parse(R"({
        "File": "FK", "TrackSamples": ["One", "Two", "Three"],
        "Styles": [{"Number": 7, "TrackSamples": ["A", "B"]}]
    })");
    const VXGenre genre(dictionary, ContentLayout(m_roots));
    EXPECT_EQ(genre.trackSamples()[0].fullPath(), scratch / "FK-1.kvd");
    // FK-2.kvd exists but is a folder, so it gives no path. FK-3.kvd was never created.
    EXPECT_EQ(genre.trackSamples()[1].fullPath(), std::nullopt);
    EXPECT_EQ(genre.trackSamples()[2].fullPath(), std::nullopt);
    EXPECT_EQ(genre.styles()[0]->trackSamples()[0].fullPath(), scratch / "FK-7a.kvd");
    // The style's second demo would be FK-7b.kvd, which is not created.
    EXPECT_EQ(genre.styles()[0]->trackSamples()[1].fullPath(), std::nullopt);
    fs::remove_all(scratch);
}

TEST_F(VXGenreTest, MissingKeysReadAsEmptyValues) {
    // An empty object gives empty name and file, no PDF name, zero tempo and time signature, 8
    // beats, type 1, a metronome, no parent, and no sub-genres, styles or cymbals.
    const VXGenre genre(Value::object(), ContentLayout(m_roots));
    EXPECT_EQ(genre.name(), "");
    EXPECT_EQ(genre.file(), "");
    EXPECT_EQ(genre.pdfFileName(), std::nullopt);
    EXPECT_EQ(genre.bpm(), 0);
    EXPECT_EQ(genre.timeSignature(), 0);
    EXPECT_EQ(genre.beatCount(), 8u);
    EXPECT_EQ(genre.type(), 1);
    EXPECT_TRUE(genre.hasMetronome());
    EXPECT_FALSE(genre.isCadenza());
    EXPECT_EQ(genre.parentGenre(), nullptr);
    EXPECT_TRUE(genre.subGenres().empty());
    EXPECT_TRUE(genre.styles().empty());
    EXPECT_TRUE(genre.cymbalIds().empty());

    // A style dictionary that is not a dictionary still makes a style, all zero.
    const VXGenre withOddStyle(Value::parse(R"({"Styles": [7]})"), ContentLayout(m_roots));
    ASSERT_EQ(withOddStyle.styles().size(), 1u);
    EXPECT_EQ(withOddStyle.styles()[0]->number(), 0u);
    // The image name is the style number followed by .png, so the zero number read from a
    // non-dictionary style gives "0.png".
    EXPECT_EQ(withOddStyle.styles()[0]->imageName(), "0.png");
}

TEST_F(VXGenreTest, StylesAndSubGenresPointBackToTheirOwner) {
    // Cymbals mixes an integer, a numeric string and a float, and each one is read as an integer.
    const Value dictionary = Value::parse(R"({
        "Name": "Latin", "TimeSignature": 3, "Cymbals": [2, "5", 3.0],
        "SubGenres": [{"Name": "Salsa", "isCadenza": true,
                       "Styles": [{"Number": 31, "BPM": 180, "TimeSignature": 1},
                                  {"Number": 32, "BPM": 96, "TimeSignature": 9}]}]
    })");
    const VXGenre latin(dictionary, ContentLayout(m_roots));
    EXPECT_EQ(latin.beatCount(), 8u);  // 12/8 plays in 8-beat blocks
    EXPECT_EQ(latin.cymbalIds(), (std::vector<std::int64_t>{2, 5, 3}));
    const VXGenre& salsa = *latin.subGenres()[0];
    // The sub-genre points back to this exact parent object, so addresses are compared rather than
    // values.
    EXPECT_EQ(salsa.parentGenre(), &latin);
    EXPECT_TRUE(salsa.isCadenza());
    for (std::size_t i = 0; i < salsa.styles().size(); ++i) {
        EXPECT_EQ(&salsa.styles()[i]->genre(), &salsa);
        // Each style records its position in its owner's style list as well as a reference to that
        // owner.
        EXPECT_EQ(salsa.styles()[i]->indexInGenre(), i);
    }
    EXPECT_EQ(salsa.styles()[0]->imageName(), "31.png");
    // Each style works out its beat count from its own time signature: 1 gives 12 and 9 gives 8 in
    // these cases.
    EXPECT_EQ(salsa.styles()[0]->beatCount(), 12u);
    EXPECT_EQ(salsa.styles()[1]->beatCount(), 8u);
}

}  // namespace
}  // namespace korvane
