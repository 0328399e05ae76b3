/*
 * Tests for AnalyticsLog, which appends one JSON object per line to a file. The cases cover events
 * before and after start, errors with and without detail, and appending across separate instances.
 * They also cover a false return when the parent folder cannot be made, the default path taken
 * from XDG_STATE_HOME or HOME, and whole lines under concurrent writers. The helpers read the file
 * back both as raw bytes and as one parsed value per line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AnalyticsLog.h"
#include "platform/ValueReader.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The whole file is read as bytes so text that must never be written can be searched for.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each line is parsed on its own with exceptions off, so a broken line does not throw here and is
// caught by the is_object checks.
std::vector<Value> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Value> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(Value::parse(line, nullptr, /*allow_exceptions=*/false));
    return out;
}

TEST(AnalyticsLog, RecordsStartEventsAndErrorsWithoutTheKey) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "state" / "analytics.jsonl";
    AnalyticsLog log(file);
    EXPECT_TRUE(log.event("Before start"));
    // The key passed to start is checked below to be absent from every byte of the file.
    EXPECT_TRUE(log.start("APPKEY-0123456789ABC"));
    EXPECT_TRUE(log.event("Playback started"));
    EXPECT_TRUE(log.event("Demo Loaded", {{"Genre", "Rock"}, {"Style", "3"}}));
    EXPECT_TRUE(log.error("disk full"));
    EXPECT_TRUE(log.error("Uncaught exception", "EXCEPTION::boom\n\n THREADINFO::main"));

    EXPECT_EQ(fileText(file).find("APPKEY"), std::string::npos);
    const auto records = lines(file);
    ASSERT_EQ(records.size(), 6u);
    // Every record must carry a UTC timestamp with exactly three fractional digits and a trailing
    // Z.
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (const auto& record : records) {
        ASSERT_TRUE(record.is_object());
        EXPECT_TRUE(std::regex_match(values::text(record, "time").value_or(""), iso));
    }

    EXPECT_EQ(records[0]["kind"], "event");
    EXPECT_EQ(records[0]["name"], "EVENT: Before start");
    // An event logged before start has no session, and every record after start repeats the
    // session from the start record.
    EXPECT_FALSE(records[0].contains("session"));

    EXPECT_EQ(records[1]["kind"], "start");
    const auto session = values::text(records[1], "session");
    ASSERT_TRUE(session.has_value());
    for (std::size_t i = 2; i < records.size(); ++i)
        EXPECT_EQ(values::text(records[i], "session"), session) << i;

    EXPECT_EQ(records[2]["name"], "EVENT: Playback started");
    // The parameters field appears only when parameters were passed.
    EXPECT_FALSE(records[2].contains("parameters"));
    EXPECT_EQ(records[3]["name"], "EVENT: Demo Loaded");
    EXPECT_EQ(records[3]["parameters"], Value({{"Genre", "Rock"}, {"Style", "3"}}));
    EXPECT_EQ(records[4]["kind"], "error");
    EXPECT_EQ(records[4]["message"], "disk full");
    // A one-argument error has a message but no name, while the two-argument form puts the first
    // argument in name and the second in message.
    EXPECT_FALSE(records[4].contains("name"));
    EXPECT_EQ(records[5]["name"], "Uncaught exception");
    EXPECT_EQ(records[5]["message"], "EXCEPTION::boom\n\n THREADINFO::main");
}

TEST(AnalyticsLog, AppendsToWhatIsThereAndFailsQuietly) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "analytics.jsonl";
    // Each temporary instance writes one line, and the second appends to the file instead of
    // replacing it.
    AnalyticsLog(file).event("one");
    AnalyticsLog(file).event("two", {{"bad", "\xff"}});  // broken UTF-8 must not throw
    const auto records = lines(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["name"], "EVENT: one");
    EXPECT_EQ(records[1]["name"], "EVENT: two");

    // A plain file named blocker sits where a folder is needed, so the log cannot create its
    // parent and event returns false instead of throwing.
    std::ofstream(scratch.path() / "blocker") << "";
    AnalyticsLog blocked(scratch.path() / "blocker" / "analytics.jsonl");
    EXPECT_FALSE(blocked.event("lost"));
}

TEST(AnalyticsLog, DefaultFileFollowsTheStateFolder) {
    // Both variables are saved so they can be put back afterwards, including unsetting HOME if it
    // was unset.
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string state = savedState != nullptr ? savedState : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";

    ::setenv("XDG_STATE_HOME", "/scratch/state", 1);
    // When XDG_STATE_HOME is set it decides the folder; once it is unset, the path falls back to
    // HOME/.local/state.
    EXPECT_EQ(AnalyticsLog::defaultFile(), fs::path("/scratch/state/korvane/analytics.jsonl"));
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", "/scratch/home", 1);
    EXPECT_EQ(AnalyticsLog::defaultFile(),
              fs::path("/scratch/home/.local/state/korvane/analytics.jsonl"));

    if (savedState != nullptr) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (savedHome != nullptr)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(AnalyticsLogThreaded, LinesFromManyThreadsStayWhole) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "analytics.jsonl";
    AnalyticsLog log(file);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    const std::string longText(3000, 'x');  // longer lines are likelier to tear
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Thread 0 calls start while the other threads may already be logging, so the start
            // record can land anywhere in the file.
            if (t == 0) log.start("key");
            for (int i = 0; i < kPerThread; ++i) log.event("tick", {{"text", longText}});
        });
    }
    for (auto& thread : threads) thread.join();
    const auto records = lines(file);
    // 4 threads × 50 events plus one start make 201 lines, and each must parse as a whole object,
    // so no write was split by another.
    EXPECT_EQ(records.size(), std::size_t{kThreads * kPerThread + 1});
    for (const auto& record : records) {
        ASSERT_TRUE(record.is_object());
        EXPECT_TRUE(record["kind"] == "start" || record["parameters"]["text"] == longText);
    }
}

}  // namespace
}  // namespace korvane
