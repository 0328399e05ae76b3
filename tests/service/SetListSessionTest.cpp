/*
 * Tests SetListSession, which keeps a named set of songs taken from the documents and resources
 * folders, tracks which song is selected and which is current, loads songs through a supplied
 * loader, and saves and reopens sets as files. The fixture builds a one-family catalogue, writes
 * three songs and one resource song into a scratch folder, and starts an empty set named Friday.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/GenreCatalogue.h"
#include "service/SetListSession.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A catalogue description with one family, one sub-genre and one style numbered 1 at 100 BPM, the
// style every test song names.
Value descriptor() {
    const Value style{{"Number", 1}, {"BPM", 100}, {"TimeSignature", 0}};
    const Value subGenre{{"Name", "Straight"},
                         {"Folder", "Straight"},
                         {"File", "F"},
                         {"BPM", 100},
                         {"TimeSignature", 0},
                         {"Styles", Value::array({style})},
                         {"Descriptors", Value::array({"DRUMS"})}};
    return Value::array({Value{{"Name", "Family"}, {"SubGenres", Value::array({subGenre})}}});
}

// A minimal song document with a title, style 1 and no items; the name is pasted into the JSON as
// it is.
std::string track(const std::string& name) {
    return R"({"TrackName": ")" + name + R"(", "Style": 1, "TrackItems": []})";
}

class SetListSessionTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so folder and warnings exist before the catalogue
    // and session are made from them.
    SetListSessionTest()
        : catalogue(StorageRoots{}, descriptor(), warnings),
          session(catalogue, folder / "Documents", folder / "Resources") {
        for (const char* name : {"One", "Two", "Three"})
            folder.write(std::string("Documents/") + name + ".kvd", track(name));
        folder.write("Resources/Demo-1a.kvd", track("Demo"));
        // The loader records each title it is asked to load and always reports success, so tests
        // can see which songs navigation loaded.
        session.setSongLoader([this](const LoadedSetSong& song) {
            loaded.push_back(song.title);
            return true;
        });
        session.newSet("Friday");
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& song : session.songs()) result.push_back(song.title);
        return result;
    }

    ScratchFolder folder;
    std::ostringstream warnings;
    GenreCatalogue catalogue;
    SetListSession session;
    std::vector<std::string> loaded;
};

TEST_F(SetListSessionTest, EditsKeepTheSelectionAndTheCurrentSongWithTheirSongs) {
    for (const char* name : {"One", "Two", "Three"})
        ASSERT_TRUE(session.add(folder / "Documents" / (std::string(name) + ".kvd")));
    ASSERT_TRUE(session.add(folder / "Resources/Demo-1a.kvd"));
    // A file outside both the documents and the resources folder is refused.
    EXPECT_FALSE(session.add(folder / "Elsewhere.kvd"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"One", "Two", "Three", "Demo"}));
    // The resources song is stored by its file name alone.
    EXPECT_EQ(session.set().songs[3].path, "Demo-1a.kvd");
    ASSERT_TRUE(session.goTo(1));
    session.select(1);
    // Moving song 1 to index 3 carries both the current and the selected mark with it, so both end
    // at 3.
    ASSERT_TRUE(session.move(1, 3));
    EXPECT_EQ(titles(), (std::vector<std::string>{"One", "Three", "Demo", "Two"}));
    EXPECT_EQ(session.current(), 3u);
    EXPECT_EQ(session.selected(), 3u);
    ASSERT_TRUE(session.remove(0));
    // Removing index 0 shifts the current song down from 3 to 2.
    EXPECT_EQ(session.current(), 2u);
    // The tempo 130 is kept, but a count-in of 5 reads back as 2 and program 0 as 1.
    session.setTempo(0, 130);
    session.setCountIn(0, 5);
    session.setProgram(0, 0);
    EXPECT_EQ(session.songs()[0].bpm, 130);
    EXPECT_EQ(session.set().songs[0].countInBars, 2);
    EXPECT_EQ(session.set().songs[0].program, 1);
    EXPECT_TRUE(session.isModified());
}

TEST_F(SetListSessionTest, NextAndPreviousPassOverSongsThatCannotBeRead) {
    ASSERT_TRUE(session.add(folder / "Documents/One.kvd"));
    folder.write("Documents/Broken.kvd", "not json");
    ASSERT_TRUE(session.add(folder / "Documents/Broken.kvd"));
    ASSERT_TRUE(session.add(folder / "Documents/Two.kvd"));
    // With no song current yet, the next title is the first song's.
    EXPECT_EQ(session.nextTitle(), "One");
    EXPECT_TRUE(session.next());
    EXPECT_EQ(session.currentTitle(), "One");
    EXPECT_EQ(session.nextTitle(), "Two");
    // next passes over the unreadable Broken song, going from One at index 0 straight to Two at
    // index 2.
    EXPECT_TRUE(session.next());
    EXPECT_EQ(session.current(), 2u);
    EXPECT_FALSE(session.next());
    EXPECT_EQ(session.nextTitle(), std::nullopt);
    EXPECT_TRUE(session.previous());
    EXPECT_EQ(session.current(), 0u);
    EXPECT_FALSE(session.previous());
    // Broken never reaches the loader; each successful move loads its song once: next to One, next
    // to Two, previous to One.
    EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two", "One"}));
}

TEST_F(SetListSessionTest, SavedSetsOpenAsTheyWereSaved) {
    ASSERT_TRUE(session.add(folder / "Documents/Two.kvd"));
    session.setEnd(0, SetListSong::End::kSegue);
    // The name becomes a file name: "../Fri/day" is saved as Fri-day.kvset in the documents
    // folder.
    session.rename("../Fri/day");
    ASSERT_TRUE(session.save());
    EXPECT_EQ(session.file(), folder / "Documents/Fri-day.kvset");
    EXPECT_FALSE(session.isModified());
    EXPECT_EQ(session.savedSets(), (std::vector<fs::path>{session.file()}));
    const SetList saved = session.set();
    session.newSet("Other");
    std::string error;
    // A failed open reports its cause through the optional error string.
    EXPECT_FALSE(session.open(folder / "Documents/Missing.kvset", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    ASSERT_TRUE(session.open(folder / "Documents/Fri-day.kvset"));
    // The reopened set equals the one saved, the segue end included.
    EXPECT_EQ(session.set(), saved);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Two"}));
}

}  // namespace
}  // namespace korvane
