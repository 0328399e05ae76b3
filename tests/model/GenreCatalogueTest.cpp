/*
 * Checks that GenreCatalogue builds the same genre tree from XML and binary property-list
 * descriptors, and gives an empty catalogue when the descriptor is missing or unusable. It also
 * checks that top-level genres are sorted while children keep file order, that sub-genres are
 * found by name and styles by number, and that channel lists are cut to the mixer's slots with a
 * warning. The dump helpers flatten a catalogue into one Value tree, so two loads compare with a
 * single equality. Catalogues come from fixture folders through load and the constructor, or
 * straight from JSON parsed into a Value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/GenreCatalogue.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

// Holds "xml" and "binary" subfolders, each a resources root with the same descriptor in a
// different format.
const fs::path kFixtures = fs::path(KORVANE_TEST_FIXTURES_DIR) / "catalogue";

// Only the resources root varies between tests; the library root is a fixed path.
StorageRoots rootsAt(const fs::path& resources) {
    StorageRoots roots;
    roots.resources = resources;
    roots.library = "/library";
    return roots;
}

// Everything the descriptor sets, as one tree, so two catalogues can be compared whole.
Value dump(const VXGenre& genre) {
    Value samples = Value::array();
    for (const auto& sample : genre.trackSamples())
        samples.push_back({sample.title(), sample.fileName()});
    Value styles = Value::array();
    // Back-pointers to the owning genre and parent are left out, since they are addresses that
    // differ between catalogues while these trees must compare equal.
    for (const auto& style : genre.styles()) {
        Value styleSamples = Value::array();
        for (const auto& sample : style->trackSamples())
            styleSamples.push_back({sample.title(), sample.fileName()});
        styles.push_back({style->number(), style->bpm(), style->timeSignature(), style->imageName(),
                          styleSamples});
    }
    Value subGenres = Value::array();
    // Recurses through sub-genres to any depth, in their stored order.
    for (const auto& subGenre : genre.subGenres()) subGenres.push_back(dump(*subGenre));
    // An absent PDF name becomes a null Value, which still compares equal between loads but
    // differs from any name.
    return {genre.name(),
            genre.description(),
            genre.folder(),
            genre.file(),
            genre.pdfFileName() ? Value(*genre.pdfFileName()) : Value(),
            genre.inspiration(),
            genre.bpm(),
            genre.timeSignature(),
            genre.type(),
            genre.isCadenza(),
            genre.channelDescriptors(),
            genre.cymbalIds(),
            samples,
            styles,
            subGenres};
}

Value dump(const GenreCatalogue& catalogue) {
    Value all = Value::array();
    for (const auto& genre : catalogue.genres()) all.push_back(dump(*genre));
    return all;
}

// Keeps the genres' order, so comparing the result checks sorting as well as contents.
std::vector<std::string> names(const std::vector<std::unique_ptr<const VXGenre>>& genres) {
    std::vector<std::string> result;
    for (const auto& genre : genres) result.push_back(genre->name());
    return result;
}

TEST(GenreCatalogueLoading, XmlAndBinaryDescriptorsGiveTheSameCatalogue) {
    std::ostringstream warnings;
    auto fromXml = GenreCatalogue::load(rootsAt(kFixtures / "xml"), warnings);
    auto fromBinary = GenreCatalogue::load(rootsAt(kFixtures / "binary"), warnings);
    ASSERT_TRUE(fromXml.has_value());
    ASSERT_TRUE(fromBinary.has_value());
    // Both loads share one warnings stream, so a warning from either makes it non-empty.
    EXPECT_EQ(warnings.str(), "");

    EXPECT_EQ(dump(*fromXml), dump(*fromBinary));

    ASSERT_EQ(fromXml->genres().size(), 3u);
    const VXGenre& rock = *fromXml->genres()[0];
    EXPECT_EQ(rock.name(), "Rock");
    EXPECT_EQ(rock.description(), "Straight rock.");
    EXPECT_EQ(rock.inspiration(), "Garage bands");
    EXPECT_EQ(rock.pdfFileName(), "RockNotes");
    EXPECT_EQ(rock.bpm(), 120);
    EXPECT_EQ(rock.cymbalIds(), (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(names(rock.subGenres()), (std::vector<std::string>{"Classic Rock", "Rock Ballad"}));
    const VXGenre& ballad = *rock.subGenres()[1];
    EXPECT_EQ(ballad.parentGenre(), &rock);
    // The list ends with METRONOME, as each genre's channel list does in these tests.
    EXPECT_EQ(ballad.channelDescriptors(),
              (std::vector<std::string>{"DRUMS", "PERC", "TAMB", "METRONOME"}));
    ASSERT_EQ(ballad.styles().size(), 2u);
    EXPECT_EQ(ballad.styles()[1]->number(), 101u);
    EXPECT_EQ(ballad.styles()[1]->bpm(), 72u);
    EXPECT_EQ(ballad.styles()[1]->timeSignature(), 2);
    // Time-signature code 2 gives six beats for this style.
    EXPECT_EQ(ballad.styles()[1]->beatCount(), 6u);
    EXPECT_EQ(&ballad.styles()[1]->genre(), &ballad);
    EXPECT_EQ(ballad.styles()[1]->indexInGenre(), 1u);
}

TEST(GenreCatalogueLoading, UnusableDescriptorGivesAnEmptyCatalogue) {
    // The process id keeps concurrent runs apart, and the folder is cleared first in case an
    // earlier run left it behind.
    const fs::path scratch =
        fs::temp_directory_path() / ("korvane-catalogue-unusable-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    struct Case {
        const char* name;
        const char* contents;  // null: no descriptor at all
    };
    // A missing file, non-plist text, a cut-off document and a plist whose root is a dictionary
    // rather than an array all count as unusable.
    for (const Case& c : {Case{"missing", nullptr},
                          {"garbage", "not a property list"},
                          {"truncated", "<?xml version=\"1.0\"?><plist><array><dict>"},
                          {"dictionary root",
                           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Name</key>"
                           "<string>Rock</string></dict></plist>"}}) {
        const fs::path resources = scratch / c.name;
        fs::create_directories(resources);
        if (c.contents != nullptr) std::ofstream(resources / "GenreDescriptor.plist") << c.contents;
        std::ostringstream warnings;
        // load reports failure with nullopt, while the constructor from the same roots still gives
        // a catalogue, an empty one on which every lookup returns null.
        EXPECT_FALSE(GenreCatalogue::load(rootsAt(resources), warnings).has_value()) << c.name;
        const GenreCatalogue catalogue(rootsAt(resources), warnings);
        EXPECT_TRUE(catalogue.genres().empty()) << c.name;
        EXPECT_EQ(catalogue.genreByName("Rock"), nullptr) << c.name;
        EXPECT_EQ(catalogue.styleByNumber(0), nullptr) << c.name;
    }
    fs::remove_all(scratch);
}

TEST(GenreCatalogueLoading, TopLevelGenresSortByBytesAndChildrenKeepFileOrder) {
    const Value descriptor = Value::parse(R"([
        {"Name": "b", "SubGenres": [{"Name": "z2"}, {"Name": "a1"}],
         "Styles": [{"Number": 9}, {"Number": 1}]},
        {"Name": "a"},
        {"Name": "Zed"},
        {"Name": "B"},
        {"Name": "\u00c9t\u00e9"},
        {"Name": "A"}
    ])");
    // The constructor taking a Value reads no descriptor file, so ordering can be tested on inline
    // data.
    const GenreCatalogue catalogue(rootsAt("/resources"), descriptor);
    // Byte order puts upper-case names before lower-case ones and the non-ASCII name last.
    EXPECT_EQ(names(catalogue.genres()),
              (std::vector<std::string>{"A", "B", "Zed", "a", "b", "\u00c9t\u00e9"}));
    const VXGenre& b = *catalogue.genres()[4];
    // Sub-genres and styles keep descriptor order: "z2" stays before "a1" and style 9 before style
    // 1.
    EXPECT_EQ(names(b.subGenres()), (std::vector<std::string>{"z2", "a1"}));
    EXPECT_EQ(b.styles()[0]->number(), 9u);
    EXPECT_EQ(b.styles()[1]->number(), 1u);
}

class GenreCatalogueLookup : public ::testing::Test {
  protected:
    GenreCatalogue m_catalogue{rootsAt(kFixtures / "xml")};
};

TEST_F(GenreCatalogueLookup, GenreByNameSearchesSubGenresInCatalogueOrder) {
    struct Case {
        const char* name;
        const char* folder;  // null: nothing found
    };
    // Names match exactly, with no case folding or trimming, and only sub-genres are searched, so
    // top-level "Rock" and "Zouk" are not found. Where two sub-genres share a name, the one under
    // the genre sorted first wins.
    for (const Case& c : {Case{"Classic Rock", "ClassicRock"},
                          // Named under "acoustic" first in the file, but "Zouk" sorts before it.
                          {"Brushes", "ZoukBrushes"},
                          {"Rock", nullptr},
                          {"Zouk", nullptr},
                          {"classic rock", nullptr},
                          {"Classic Rock ", nullptr},
                          {"", nullptr}}) {
        const VXGenre* genre = m_catalogue.genreByName(c.name);
        if (c.folder == nullptr) {
            EXPECT_EQ(genre, nullptr) << c.name;
        } else {
            ASSERT_NE(genre, nullptr) << c.name;
            EXPECT_EQ(genre->folder(), c.folder);
            EXPECT_NE(genre->parentGenre(), nullptr);
        }
    }
}

TEST_F(GenreCatalogueLookup, StyleByNumberTakesTheFirstSubGenreStyle) {
    struct Case {
        Value number;
        const char* genre;  // null: nothing found
        std::uint64_t bpm;
    };
    // A number may come as an integer, a numeric string or a whole double; all three find the
    // style, and a null Value finds nothing.
    for (const Case& c : {Case{101, "Classic Rock", 118},
                          {"101", "Classic Rock", 118},
                          {201, "Rock Ballad", 70},
                          {301.0, "Brushes", 100},
                          {401, "Brushes", 80},
                          {900, nullptr, 0},  // only on a top-level genre
                          {7, nullptr, 0},
                          {Value(), nullptr, 0}}) {
        const VXStyle* style = m_catalogue.styleByNumber(c.number);
        if (c.genre == nullptr) {
            EXPECT_EQ(style, nullptr) << c.number;
        } else {
            ASSERT_NE(style, nullptr) << c.number;
            EXPECT_EQ(style->genre().name(), c.genre) << c.number;
            EXPECT_EQ(style->bpm(), c.bpm) << c.number;
        }
    }
}

TEST(GenreCatalogueContent, ChannelsBeyondTheMixerSlotsAreDroppedAndReported) {
    const Value descriptor = Value::parse(R"([
        {"Name": "Big", "Descriptors": ["K", "S", "H", "T", "P", "X", "Y"],
         "SubGenres": [{"Name": "Bigger", "Descriptors": ["1", "2", "3", "4", "5", "6"]},
                       {"Name": "Fits", "Descriptors": ["1", "2", "3", "4", "5"]}]}
    ])");
    std::ostringstream warnings;
    const GenreCatalogue catalogue(rootsAt("/resources"), descriptor, warnings);
    const VXGenre& big = *catalogue.genres()[0];
    // Five instrument channels fit and extras are dropped before METRONOME is added, so seven
    // listed leave six. A sub-genre listing exactly five also ends with six, without a warning.
    EXPECT_EQ(big.channelDescriptors(),
              (std::vector<std::string>{"K", "S", "H", "T", "P", "METRONOME"}));
    EXPECT_EQ(big.subGenres()[0]->channelDescriptors().size(), 6u);
    EXPECT_EQ(big.subGenres()[1]->channelDescriptors().size(), 6u);
    // Each genre over the limit gets one line naming it, its listed count and the limit; "Fits"
    // adds none.
    EXPECT_EQ(warnings.str(),
              "korvane: genre \"Big\" lists 7 instrument channels; only the first 5 are used\n"
              "korvane: genre \"Bigger\" lists 6 instrument channels; only the first 5 are "
              "used\n");
}

}  // namespace
}  // namespace korvane
