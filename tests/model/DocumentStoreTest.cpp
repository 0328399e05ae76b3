/*
 * Exercises DocumentStore against a scratch folder: saving tracks under names cleaned into file
 * names, the autosave in the library, the listings of the documents and resources folders, and
 * saves killed part-way. Each test builds a store from roots inside the scratch folder. It checks
 * results by reading files back and comparing them with freshly built document text.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/DocumentStore.h"
#include "model/TrackDocument.h"
#include "model/VXTrack.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

class DocumentStoreTest : public ::testing::Test {
  protected:
    // Resources, library and documents are created empty; the temp root is only named and left
    // uncreated.
    DocumentStoreTest() {
        m_roots.resources = m_folder.path() / "resources";
        m_roots.library = m_folder.path() / "library";
        m_roots.documents = m_folder.path() / "documents";
        m_roots.temp = m_folder.path() / "temp";
        for (const fs::path* root : {&m_roots.resources, &m_roots.library, &m_roots.documents})
            fs::create_directories(*root);
    }

    // The document text of a track of `blocks` blocks named `name`.
    static std::string documentText(const std::string& name, int blocks = 1) {
        // Builds the track the same way on each call, so a later call with the same arguments can
        // be compared with what was saved.
        VXTrack track;
        for (int i = 0; i < blocks; ++i)
            track.addTrackItem(std::make_shared<VXTrackItem>(i % 3, i % 3, 0, 8));
        track.setTrackName(name);
        return TrackDocument::text(track, {"Classic Rock", 101, 0, 4, 1.0},
                                   TrackDocument::SpeedPrecision::kDouble);
    }

    Paths under(const fs::path& root, std::initializer_list<const char*> names) const {
        Paths result;
        for (const char* name : names) result.push_back(root / name);
        return result;
    }

    ScratchFolder m_folder;
    StorageRoots m_roots;
};

TEST_F(DocumentStoreTest, SavingReplacesTheSameNameAndAddsAnother) {
    const DocumentStore store(m_roots);
    const fs::path expected = m_roots.documents / "Song1-Me.kvd";
    // The '?' and '/' are dropped from the title, giving "Song1-Me.kvd" in the documents root.
    EXPECT_EQ(store.savedTrackPath("Song?/1", "Me"), expected);
    EXPECT_FALSE(store.savedTrackExists("Song?/1", "Me"));

    ASSERT_TRUE(store.saveTrack(documentText("first"), "Song?/1", "Me"));
    EXPECT_TRUE(store.savedTrackExists("Song?/1", "Me"));
    // "Song/1" cleans to the same file name, so it finds the document saved as "Song?/1".
    EXPECT_TRUE(store.savedTrackExists("Song/1", "Me"));  // the same cleaned name
    // A second save under the same name replaces the text instead of adding a file, so the listing
    // still holds one path.
    ASSERT_TRUE(store.saveTrack(documentText("second"), "Song?/1", "Me"));
    EXPECT_EQ(ScratchFolder::read(expected), documentText("second"));
    EXPECT_EQ(store.sharedDocuments(), Paths{expected});

    ASSERT_TRUE(store.saveTrack(documentText("third"), "Song 2", "Me"));
    // "Song 2" sorts first because a space comes before the digit 1.
    EXPECT_EQ(store.sharedDocuments(), (Paths{m_roots.documents / "Song 2-Me.kvd", expected}));
    EXPECT_EQ(ScratchFolder::read(expected), documentText("second"));

    // A folder that cannot be written reports the failure and leaves nothing behind.
    StorageRoots missing = m_roots;
    missing.documents = m_folder.path() / "no such folder";
    // A save does not create the documents folder; a missing one makes saveTrack return false and
    // the folder stays absent.
    EXPECT_FALSE(DocumentStore(missing).saveTrack(documentText("x"), "Song", "Me"));
    EXPECT_FALSE(fs::exists(missing.documents));

    EXPECT_TRUE(DocumentStore::deleteDocument(expected));
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_FALSE(DocumentStore::deleteDocument(expected));
}

TEST_F(DocumentStoreTest, AutosaveLivesInItsOwnFolderOfTheLibrary) {
    const DocumentStore store(m_roots);
    EXPECT_EQ(store.autosavePath(), m_roots.library / "Autosave" / "AutoSaved.kvd");
    EXPECT_FALSE(store.autosaveExists());
    // The first write succeeds although the test never made an Autosave folder, so writeAutosave
    // creates it inside an existing library.
    ASSERT_TRUE(store.writeAutosave(documentText("one")));
    ASSERT_TRUE(store.writeAutosave(documentText("two")));
    EXPECT_TRUE(store.autosaveExists());
    EXPECT_EQ(ScratchFolder::read(store.autosavePath()), documentText("two"));
    EXPECT_EQ(fs::directory_iterator(m_roots.library / "Autosave")->path(), store.autosavePath());

    // Only the Autosave folder is created, never a missing library folder.
    StorageRoots noLibrary = m_roots;
    noLibrary.library = m_folder.path() / "no library";
    EXPECT_FALSE(DocumentStore(noLibrary).writeAutosave(documentText("x")));
    EXPECT_FALSE(fs::exists(noLibrary.library));
}

TEST_F(DocumentStoreTest, ListingsForTheOpenAndShareScreens) {
    for (const char* name :
         {"b.kvd", "A.kvd", "song.KVD", "notes-kvd.txt", "\xE1\xB8\xB3vd.txt", "take.wav",
          "Take.WAV", "c.kvd.bak", ".kvd", "readme.txt", "song.kvd.wav", "sub/deep.kvd"}) {
        // The names mix loose and exact matches of "kvd", wav files in two cases, a hidden ".kvd"
        // and a file in a subfolder, so each listing's filter shows in what it leaves out.
        m_folder.write(fs::path("documents") / name, "{}");
    }
    fs::create_directory(m_roots.documents / "old kvd");
    for (const char* name :
         {"Demo-1.kvd", "demo-2.kvd", "Readme.KVD", "GenreDescriptor.plist", "Guides/guide.kvd"}) {
        m_folder.write(fs::path("resources") / name, "{}");
    }
    // A folder named like a document is not a shipped document, yet the folder "old kvd" in
    // documents is listed as a user document.
    fs::create_directory(m_roots.resources / "folder.kvd");

    // Listings read one folder level only, so "sub/deep.kvd" never appears, and ".kvd" is a user
    // document but not a shared one.
    const DocumentStore store(m_roots);
    // Every entry whose name contains "kvd" in any case or with diacritics, caseless order.
    EXPECT_EQ(
        store.userDocuments(),
        under(m_roots.documents, {".kvd", "A.kvd", "b.kvd", "c.kvd.bak", "notes-kvd.txt", "old kvd",
                                  "song.KVD", "song.kvd.wav", "\xE1\xB8\xB3vd.txt"}));
    // Exactly the extension: song.KVD and c.kvd.bak are not saved tracks here.
    EXPECT_EQ(store.sharedDocuments(), under(m_roots.documents, {"A.kvd", "b.kvd"}));
    // Recordings need the exact lower-case ".wav" extension, so "Take.WAV" is left out while
    // "song.kvd.wav" counts.
    EXPECT_EQ(store.recordings(), under(m_roots.documents, {"song.kvd.wav", "take.wav"}));
    // Only exact ".kvd" names at the top of the resources root are listed: "Readme.KVD", the plist
    // and "Guides/guide.kvd" are not.
    EXPECT_EQ(store.shippedDocuments(), under(m_roots.resources, {"Demo-1.kvd", "demo-2.kvd"}));

    StorageRoots missing = m_roots;
    missing.documents = m_folder.path() / "no documents";
    // A missing documents folder gives an empty listing.
    EXPECT_TRUE(DocumentStore(missing).userDocuments().empty());
}

// A save killed at any moment leaves either the previous document or the new one, complete.
TEST_F(DocumentStoreTest, KilledSavesNeverLeaveATornDocument) {
    const DocumentStore store(m_roots);
    // Large enough that a kill often lands inside the write.
    const std::vector<std::string> versions{documentText("even", 300), documentText("odd", 450)};
    // Both versions must parse, so a file equal to either is a whole, valid document.
    for (const std::string& version : versions) ASSERT_TRUE(TrackDocument::parse(version));
    ASSERT_TRUE(store.saveTrack(versions[0], "Crash", "Test"));
    const fs::path target = store.savedTrackPath("Crash", "Test");

    // A fixed seed makes the kill delays, 0 to 4000 microseconds, repeat from run to run.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> delay(0, 4000);
    constexpr int kKills = 40;
    for (int kill = 0; kill < kKills; ++kill) {
        // The child saves the two versions in turn until killed; a failed save exits with status 3
        // instead.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (std::size_t i = 0;; ++i) {
                if (!store.saveTrack(versions[i % 2], "Crash", "Test")) ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Checking for a signal makes sure the kill, not a failed save, ended the writer, so every
        // round interrupted saving.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        // After each kill the target must equal one version byte for byte; a partial or mixed
        // write would match neither.
        const std::string onDisk = ScratchFolder::read(target);
        ASSERT_TRUE(onDisk == versions[0] || onDisk == versions[1])
            << "torn document of " << onDisk.size() << " bytes after kill " << kill;
    }
    // Left-over temporary files never pass for documents.
    EXPECT_EQ(store.userDocuments(), Paths{target});
    EXPECT_EQ(store.sharedDocuments(), Paths{target});
}

}  // namespace
}  // namespace korvane
