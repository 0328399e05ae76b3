/*
 * Exercises UserSettings, a store of typed values kept as a JSON object in settings.json inside a
 * given folder. Each test builds a store on a scratch folder, writes through the setters, then
 * often opens a second instance on the same folder to see what reached the disk. The cases cover
 * lenient typed reads, fallbacks when keys or the file are absent, corrupt files, an unwritable
 * folder, values JSON cannot hold, explicit reload and writers on several threads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/UserSettings.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder plus helpers to write, read and list the raw settings
// file, so tests can compare what UserSettings left on disk byte for byte.
class UserSettingsTest : public testing::Test {
  protected:
    fs::path settingsFile() const { return m_scratch.path() / "settings.json"; }
    void writeFile(const std::string& bytes) const {
        std::ofstream(settingsFile(), std::ios::binary) << bytes;
    }
    std::string readFile() const {
        std::ifstream in(settingsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_scratch.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ScratchFolder m_scratch;
};

TEST_F(UserSettingsTest, ValuesSurviveARestart) {
    const Value structured = {{"bars", {1, 2, 4}}, {"name", "Intro"}};
    {
        UserSettings settings(m_scratch.path());
        EXPECT_TRUE(settings.setInteger("Korvane_PerformCountInKey", 2));
        EXPECT_TRUE(settings.setBoolean("flag", true));
        // The int64 minimum must come back unchanged after the round trip through the file.
        EXPECT_TRUE(settings.setInteger("smallest", std::numeric_limits<std::int64_t>::min()));
        EXPECT_TRUE(settings.setReal("speed", 0.85));
        EXPECT_TRUE(settings.setText("title", "Grooves — 鼓"));
        EXPECT_TRUE(settings.setValue("layout", structured));
        EXPECT_TRUE(settings.setText("gone", "soon"));
        EXPECT_TRUE(settings.remove("gone"));
        EXPECT_EQ(settings.integer("Korvane_PerformCountInKey"), 2);
    }
    // The first instance was destroyed at the closing brace, so this one sees only what was
    // written to disk.
    const UserSettings settings(m_scratch.path());
    EXPECT_EQ(settings.integer("Korvane_PerformCountInKey"), 2);
    EXPECT_TRUE(settings.boolean("flag"));
    EXPECT_EQ(settings.integer("smallest"), std::numeric_limits<std::int64_t>::min());
    EXPECT_DOUBLE_EQ(settings.real("speed"), 0.85);
    EXPECT_EQ(settings.text("title"), "Grooves — 鼓");
    EXPECT_EQ(settings.value("layout"), structured);
    EXPECT_FALSE(settings.contains("gone"));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"settings.json"})
        << "no temporary file may be left behind";
}

TEST_F(UserSettingsTest, MissingKeysAndMissingFileGiveTheFallbacks) {
    // The folder two levels below the scratch path does not exist; every read gives its fallback,
    // and the last check shows the folder is not created.
    const UserSettings settings(m_scratch.path() / "not" / "yet");
    EXPECT_FALSE(settings.boolean("a"));
    EXPECT_TRUE(settings.boolean("a", true));
    EXPECT_EQ(settings.integer("a"), 0);
    EXPECT_EQ(settings.integer("a", 7), 7);
    EXPECT_DOUBLE_EQ(settings.real("a", 1.5), 1.5);
    EXPECT_EQ(settings.text("a", "none"), "none");
    EXPECT_EQ(settings.value("a"), std::nullopt);
    EXPECT_FALSE(fs::exists(m_scratch.path() / "not")) << "reading must not create anything";
}

TEST_F(UserSettingsTest, StoredValuesOfAnotherTypeReadLeniently) {
    // Each key holds a type other than the one read: "3 bars" reads as 3, 1 as true, "2.5" as 2.5,
    // while a number read as text and a null read as an integer both give the fallback.
    writeFile(R"({"count": "3 bars", "flag": 1, "real": "2.5", "text": 12, "nothing": null})");
    const UserSettings settings(m_scratch.path());
    EXPECT_EQ(settings.integer("count"), 3);
    EXPECT_TRUE(settings.boolean("flag"));
    EXPECT_DOUBLE_EQ(settings.real("real"), 2.5);
    EXPECT_EQ(settings.text("text", "fallback"), "fallback");
    EXPECT_EQ(settings.integer("nothing", 9), 9);
}

TEST_F(UserSettingsTest, CorruptFileReadsAsEmptyAndIsKeptUntilTheNextChange) {
    // Plain text, an object cut off before its closing brace, a JSON array, an empty file, binary
    // bytes and a bare JSON string; none is a JSON object, so each reads as an empty store.
    const std::string cases[] = {
        "not json at all", R"({"Korvane_PerformCountInKey": 2)", "[1, 2, 3]", "", "\x89PNG\r\n",
        "\"just text\"",
    };
    for (const auto& corrupt : cases) {
        writeFile(corrupt);
        {
            UserSettings settings(m_scratch.path());
            EXPECT_FALSE(settings.contains("Korvane_PerformCountInKey")) << corrupt;
            EXPECT_EQ(settings.integer("Korvane_PerformCountInKey", -1), -1) << corrupt;
            EXPECT_EQ(readFile(), corrupt) << "reading alone must not rewrite the file";
            EXPECT_TRUE(settings.setInteger("Korvane_PerformCountInKey", 1));
        }
        // The first write replaces the corrupt bytes with a valid object holding only the new key;
        // nothing from the corrupt file is carried over.
        EXPECT_EQ(Value::parse(readFile()), Value({{"Korvane_PerformCountInKey", 1}})) << corrupt;
    }
}

TEST_F(UserSettingsTest, UnwritableFolderFailsButKeepsTheChangeForThisRun) {
    const fs::path blocker = m_scratch.path() / "blocker";
    // A regular file named blocker sits where a folder is needed, so blocker/korvane can never be
    // created and the write to disk fails, yet the value stays readable in memory.
    std::ofstream(blocker) << "a file where the folder should be";
    UserSettings settings(blocker / "korvane");
    EXPECT_FALSE(settings.setInteger("Korvane_PerformCountInKey", 2));
    EXPECT_EQ(settings.integer("Korvane_PerformCountInKey"), 2);
}

TEST_F(UserSettingsTest, ValuesWithoutAJsonFormAreHandled) {
    UserSettings settings(m_scratch.path());
    // NaN and infinity have no JSON number form, so both setters report failure and the key is
    // never stored.
    EXPECT_FALSE(settings.setReal("speed", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(settings.setReal("speed", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(settings.contains("speed"));
    // Broken UTF-8 must not throw out of the writer; it is stored with replacement characters.
    EXPECT_TRUE(settings.setText("title", "bad \xff\xfe text"));
    const UserSettings reread(m_scratch.path());
    // Each of the two invalid bytes becomes one U+FFFD replacement character, which is the three
    // bytes EF BF BD in UTF-8.
    EXPECT_EQ(reread.text("title"), "bad \xEF\xBF\xBD\xEF\xBF\xBD text");
}

TEST_F(UserSettingsTest, ReloadPicksUpTheFileAgain) {
    UserSettings settings(m_scratch.path());
    settings.setInteger("a", 1);
    writeFile(R"({"a": 5})");
    // Writing the file behind the store's back changes nothing until reload, so reads are served
    // from an in-memory copy, not from the file.
    EXPECT_EQ(settings.integer("a"), 1);
    settings.reload();
    EXPECT_EQ(settings.integer("a"), 5);
}

// Four threads each set eight distinct keys and read them back; a fresh instance must then find
// all 32 values, so no write may drop another's, and the folder must hold exactly one entry.
TEST(UserSettingsThreaded, ConcurrentChangesAreAllKept) {
    ScratchFolder scratch;
    UserSettings settings(scratch.path());
    constexpr int kThreads = 4;
    constexpr int kPerThread = 8;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&settings, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                settings.setInteger(key, t * 100 + i);
                (void)settings.integer(key);
            }
        });
    }
    for (auto& writer : writers) writer.join();

    const UserSettings reread(scratch.path());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(reread.integer("k" + std::to_string(t) + "_" + std::to_string(i), -1),
                      t * 100 + i);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace korvane
