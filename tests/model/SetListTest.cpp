/*
 * Tests set lists. SetList is an ordered, capped list of songs with an optional tempo, a count-in,
 * an end and an optional program. SetListDocument writes a set to JSON and reads it back,
 * repairing bad fields with notes or refusing with a reason. SetListPaths limits song paths to the
 * set's, documents and demo folders and names files relative to them. SetListLoader turns each
 * song into a loaded Session, or a problem text, without changing the set. File tests work inside
 * a ScratchFolder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/GenreCatalogue.h"
#include "model/SetList.h"
#include "model/SetListDocument.h"
#include "model/SetListLoader.h"
#include "model/SetListPaths.h"
#include "model/VXStyle.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Notes are matched by fragment, so a test needs only the part that matters.
bool hasNote(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& note : notes)
        if (note.find(part) != std::string::npos) return true;
    return false;
}

// By default a song has no tempo override and no count-in, stops at its end and sends no program.
SetListSong songAt(std::string path, std::optional<std::int64_t> bpm = std::nullopt,
                   int countIn = 0, SetListSong::End end = SetListSong::End::kStop,
                   std::optional<int> program = std::nullopt) {
    return SetListSong{std::move(path), bpm, countIn, end, program};
}

// Wraps the given song entries in a set named Friday.
std::string setWith(const std::string& songs) {
    return R"({"Name": "Friday", "Songs": [)" + songs + "]}";
}

// Repeats one song count times, comma separated, to probe the song limit.
std::string manySongs(std::size_t count) {
    std::string songs;
    for (std::size_t i = 0; i < count; ++i)
        songs += std::string(i ? "," : "") + R"({"Path": "a.kvd"})";
    return setWith(songs);
}

// Every field must survive a write and read with equality and no notes: a non-ASCII name, an
// absent tempo and program, a segue, and program 128. The write must also leave only the set file
// in the folder.
TEST(SetListDocument, WritesAndReadsBackEverySetting) {
    ScratchFolder folder;
    SetList set;
    set.name = "Friday \xC3\xA0 la f\xC3\xAAte";
    set.add({"Opener.kvd", 96, 2, SetListSong::End::kSegue, 5});
    set.add({"sub/Ballad.kvd", std::nullopt, 0, SetListSong::End::kStop, std::nullopt});
    set.add({"Funk-7a.kvd", 130, 1, SetListSong::End::kStop, 128});
    const fs::path file = folder / "Friday.kvset";
    ASSERT_TRUE(SetListDocument::write(file, set));
    auto read = SetListDocument::read(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->set(), set);
    EXPECT_TRUE(read->notes().empty());
    // Nothing but the set is left in the folder (the write went through a temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Good sets read as written, repaired ones read with a note per repair, refused ones give the
// reason and nothing else.
TEST(SetListDocument, GoodRepairedAndRefusedSets) {
    using Reason = DocumentReadFailure::Reason;
    // read tells whether parsing should succeed. When it should, songs is the expected count. When
    // it should not, note must appear in the failure detail and reason must match.
    struct Case {
        std::string text;
        bool read;
        std::size_t songs;
        std::string note;  // a note expected (empty: none at all), or the refusal's detail part
        Reason reason = Reason::kUnreadable;
    };
    // Repairs traced: tempo 1000 is capped at 999, and a non-numeric tempo falls back to the
    // document's own tempo. Count-in 7 is capped at 2, an unknown end reads as stop, and programs
    // 0 and 129 lie outside 1 to 128, so none is sent. Entries without a path, or that are not
    // objects, are dropped, leaving only b.kvd. Refusals cover one song over kMaxSongs, a
    // non-object top level, cut-off JSON, non-text bytes, deep nesting and one byte over
    // kMaxBytes.
    const std::vector<Case> cases{
        {setWith(R"({"Path": "a.kvd", "Tempo": 100, "CountIn": 1, "End": "segue", "Program": 1})"),
         true, 1, ""},
        {manySongs(SetList::kMaxSongs), true, SetList::kMaxSongs, ""},
        {setWith(R"({"Path": "a.kvd", "Tempo": 1000})"), true, 1, "Tempo 1000 read as 999"},
        {setWith(R"({"Path": "a.kvd", "Tempo": "fast"})"), true, 1, "the document's own tempo"},
        {setWith(R"({"Path": "a.kvd", "CountIn": 7})"), true, 1, "CountIn 7 read as 2"},
        {setWith(R"({"Path": "a.kvd", "End": "fade"})"), true, 1, "read as stop"},
        {setWith(R"({"Path": "a.kvd", "Program": 0})"), true, 1, "none is sent"},
        {setWith(R"({"Path": "a.kvd", "Program": 129})"), true, 1, "none is sent"},
        {setWith(R"({"Tempo": 90}, {"Path": ""}, 7, {"Path": "b.kvd"})"), true, 1,
         "song 1 names no document"},
        {R"({"Name": "x"})", true, 0, "no list of Songs"},
        {manySongs(SetList::kMaxSongs + 1), false, 0, "501 songs", Reason::kBeyondLimits},
        {"[1, 2]", false, 0, "not an object", Reason::kNotAnObject},
        {"{\"Songs\": ", false, 0, "not JSON", Reason::kNotJson},
        {"\xFF\xFE{}", false, 0, "not UTF-8", Reason::kNotText},
        {R"({"Songs": [[[[[[[[[[1]]]]]]]]]]})", false, 0, "nested", Reason::kBeyondLimits},
        {std::string(SetListDocument::kMaxBytes + 1, ' '), false, 0, "bytes",
         Reason::kBeyondLimits},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text.substr(0, 80);
        DocumentReadFailure failure;
        auto document = SetListDocument::parse(c.text, &failure);
        // If a parse fails unexpectedly, the failure detail in the message shows why.
        ASSERT_EQ(document.has_value(), c.read) << shown << ": " << failure.detail;
        if (!c.read) {
            EXPECT_EQ(failure.reason, c.reason) << shown;
            EXPECT_NE(failure.detail.find(c.note), std::string::npos) << failure.detail;
            continue;
        }
        EXPECT_EQ(document->set().songs.size(), c.songs) << shown;
        if (c.note.empty()) {
            EXPECT_TRUE(document->notes().empty()) << shown;
        } else {
            EXPECT_TRUE(hasNote(document->notes(), c.note)) << shown;
        }
    }
}

// A file one byte over kMaxBytes is refused as beyond limits, and a missing file is refused as
// unreadable. The second read overwrites the same failure object.
TEST(SetListDocument, ABigFileIsRefusedBeforeItIsRead) {
    ScratchFolder folder;
    const fs::path file =
        folder.write("Big.kvset", std::string(SetListDocument::kMaxBytes + 1, ' '));
    DocumentReadFailure failure;
    EXPECT_FALSE(SetListDocument::read(file, &failure));
    EXPECT_EQ(failure.reason, DocumentReadFailure::Reason::kBeyondLimits);
    EXPECT_FALSE(SetListDocument::read(folder / "Missing.kvset", &failure));
    EXPECT_EQ(failure.reason, DocumentReadFailure::Reason::kUnreadable);
}

// move(from, to) takes the song out at from and inserts it at to, so abcd with move(0, 2) becomes
// bcad. An index past the end fails for move and remove, and add fails once the list holds
// kMaxSongs.
TEST(SetListEditing, AddRemoveAndMoveKeepTheOrder) {
    SetList set;
    for (const char* path : {"a", "b", "c", "d"}) ASSERT_TRUE(set.add(songAt(path)));
    const auto order = [&set] {
        std::string paths;
        for (const auto& song : set.songs) paths += song.path;
        return paths;
    };
    EXPECT_TRUE(set.move(0, 2));
    EXPECT_EQ(order(), "bcad");
    EXPECT_TRUE(set.move(3, 0));
    EXPECT_EQ(order(), "dbca");
    EXPECT_FALSE(set.move(1, 4));
    EXPECT_TRUE(set.remove(1));
    EXPECT_EQ(order(), "dca");
    EXPECT_FALSE(set.remove(3));
    set.songs.resize(SetList::kMaxSongs);
    EXPECT_FALSE(set.add(songAt("e")));
}

// Song paths reach only the set's folder, the documents folder and the demos.
TEST(SetListPaths, SongsAreFoundOnlyInTheirFolders) {
    // Files are placed beside the set, in a subfolder, in documents, in resources and outside all
    // three. A symlink in the set folder points outside.
    ScratchFolder folder;
    const fs::path sets = folder / "Sets";
    const fs::path documents = folder / "Documents";
    const fs::path demos = folder / "Resources";
    folder.write("Sets/Beside.kvd", "{}");
    folder.write("Sets/sub/Deeper.kvd", "{}");
    folder.write("Documents/Saved.kvd", "{}");
    folder.write("Resources/Funk-7a.kvd", "{}");
    folder.write("Elsewhere/Secret.kvd", "{}");
    fs::create_symlink(folder / "Elsewhere/Secret.kvd", sets / "Link.kvd");
    const SetListPaths paths{sets, documents, demos};
    struct Case {
        std::string written;
        fs::path found;  // empty: refused
    };
    // Relative names are tried in the set folder, then documents, then demos, and an absolute path
    // inside one of them is accepted. A name found nowhere resolves into the set folder and still
    // counts as resolved. Climbing out with .., an absolute path outside, a symlink leading
    // outside and the empty name all give an empty path that tests false.
    for (const Case& c : std::vector<Case>{
             {"Beside.kvd", sets / "Beside.kvd"},
             {"sub/Deeper.kvd", sets / "sub/Deeper.kvd"},
             {"Saved.kvd", documents / "Saved.kvd"},
             {"Funk-7a.kvd", demos / "Funk-7a.kvd"},
             {(documents / "Saved.kvd").string(), documents / "Saved.kvd"},
             {"Missing.kvd", sets / "Missing.kvd"},  // named as looked for
             {"../Elsewhere/Secret.kvd", {}},
             {"sub/../../Elsewhere/Secret.kvd", {}},
             {(folder / "Elsewhere/Secret.kvd").string(), {}},
             {"/etc/passwd", {}},
             {"Link.kvd", {}},
             {"", {}},
         }) {
        const SetListPaths::Resolved resolved = paths.resolve(c.written);
        EXPECT_EQ(resolved.file, c.found) << c.written;
        EXPECT_EQ(static_cast<bool>(resolved), !c.found.empty()) << c.written;
    }
    // nameFor gives the path relative to the folder that holds the file, and nullopt outside them.
    EXPECT_EQ(paths.nameFor(sets / "sub/Deeper.kvd"), "sub/Deeper.kvd");
    EXPECT_EQ(paths.nameFor(documents / "Saved.kvd"), "Saved.kvd");
    EXPECT_EQ(paths.nameFor(demos / "Funk-7a.kvd"), "Funk-7a.kvd");
    EXPECT_EQ(paths.nameFor(folder / "Elsewhere/Secret.kvd"), std::nullopt);
}

// One 4/4 style of 100 BPM.
Value descriptor() {
    // The catalogue knows only style 1, so style 9 below is unknown.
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

// Traced: Named plays at 0.9 × 100 = 90 BPM with count-in 1. Plain is overridden to 120, and 300
// is clamped to 150 with a note. Titles come from TrackName, or else from the file name without
// its extension, even when a song cannot be read.
TEST(SetListLoader, AppliesTempoAndCountInAndNamesUnreadableSongs) {
    ScratchFolder folder;
    std::ostringstream warnings;
    const GenreCatalogue catalogue(StorageRoots{}, descriptor(), warnings);
    folder.write("Named.kvd",
                 R"({"TrackName": "Opener", "Style": 1, "PlaybackSpeed": 0.9, "TrackItems": []})");
    folder.write("Plain.kvd", R"({"Style": 1, "TrackItems": []})");
    folder.write("Unknown.kvd", R"({"Style": 9, "TrackItems": []})");
    folder.write("Broken.kvd", "not json");
    SetList set;
    set.add(songAt("Named.kvd", std::nullopt, 1));
    set.add(songAt("Plain.kvd", 120, 2, SetListSong::End::kSegue));
    set.add(songAt("Plain.kvd", 300));
    set.add(songAt("Unknown.kvd"));
    set.add(songAt("Broken.kvd"));
    set.add(songAt("Gone.kvd"));
    set.add(songAt("../Out.kvd"));
    // The set's text is taken before loading to check afterward that loading changed nothing.
    const std::string before = SetListDocument::text(set);
    // Only the set folder is given here; documents and demos are empty paths.
    const SetListLoader loader(catalogue, SetListPaths{folder.path(), {}, {}});
    const auto songs = loader.loadAll(set);
    ASSERT_EQ(songs.size(), 7u);
    struct Expected {
        std::string title;
        bool readable;
        std::int64_t bpm;
        int countIn;
        std::string problemOrNote;
    };
    const std::vector<Expected> expected{
        {"Opener", true, 90, 1, ""},
        {"Plain", true, 120, 2, ""},
        {"Plain", true, 150, 0, "tempo 300 is beyond what its style plays: 150 BPM"},
        {"Unknown", false, 0, 0, "style 9 is not in the catalogue"},
        {"Broken", false, 0, 0, "not JSON"},
        {"Gone", false, 0, 0, "cannot read"},
        {"Out", false, 0, 0, "climbs out"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const LoadedSetSong& song = songs[i];
        // Each result keeps its song's position, failed songs included, so problems line up with
        // the set.
        EXPECT_EQ(song.index, i);
        EXPECT_EQ(song.title, e.title) << i;
        ASSERT_EQ(song.isReadable(), e.readable) << i << ": " << song.problem;
        EXPECT_EQ(song.bpm, e.bpm) << i;
        if (e.readable) {
            EXPECT_EQ(song.loaded->session->countIn(), e.countIn) << i;
            EXPECT_EQ(song.notes.empty(), e.problemOrNote.empty()) << i;
            if (!e.problemOrNote.empty()) {
                EXPECT_TRUE(hasNote(song.notes, e.problemOrNote)) << i;
            }
        } else {
            EXPECT_NE(song.problem.find(e.problemOrNote), std::string::npos) << song.problem;
        }
    }
    EXPECT_EQ(SetListDocument::text(set), before);
}

}  // namespace
}  // namespace korvane
