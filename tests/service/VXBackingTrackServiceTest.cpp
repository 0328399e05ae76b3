/*
 * Tests VXBackingTrackService, the layer between track documents, the genre catalogue, the audio
 * engine and the main run loop. A fixture wires a service to an EngineRig and counts the
 * track-changed and track-saved notifications it posts. Parameterised suites cover opening
 * hand-written and unreadable documents, the engine plan following each session change, and
 * loop-marker rules; single tests cover save and open round trips, failed saves, first start with
 * thirty-second autosave and restore, analytics events, and installing the process-wide instance
 * from racing threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/EngineTestRig.h"
#include "engine/PlanInputFrom.h"
#include "model/NotificationNames.h"
#include "model/TempoRounding.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "service/VXBackingTrackService.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a missing file gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are created first so tests can write where the rig made no folder.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The beat count of each block in order, the compact form in which tests compare tracks.
std::vector<std::uint32_t> beatsOf(const VXTrack& track) {
    std::vector<std::uint32_t> beats;
    for (const auto& item : track.trackItems()) beats.push_back(item->beatCount());
    return beats;
}

// Counts what the service posts about the current track.
struct Posted {
    int changed = 0;
    int saved = 0;
};

class ServiceTest : public ::testing::Test {
  protected:
    ServiceTest() {
        // The writable content folders are created before the service, so saves and autosaves in
        // these tests have somewhere to go.
        rig.content.roots.createWritableFolders();
        service = makeService(*rig.engine);
    }

    // The observers are removed only after the engine and service are gone, so the counters stay
    // observed throughout their teardown.
    ~ServiceTest() override {
        rig.engine.reset();
        service.reset();
        rig.notifications.removeObserver(this);
    }

    // Builds a service over the given engine with a fresh catalogue and the fixture's log, and
    // moves the fixture's two counters onto it.
    std::unique_ptr<VXBackingTrackService> makeService(KVAudioEngine& engine) {
        auto made = std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
            .engine = engine,
            .mainLoop = rig.loop,
            .roots = rig.content.roots,
            .notifications = rig.notifications,
            .analytics = nullptr,
            .catalogue = std::make_unique<GenreCatalogue>(rig.content.roots,
                                                          test::EngineContent::descriptor(), log),
            .log = &log,
        });
        // Observers from an earlier service are dropped first; the counts themselves carry on, so
        // a restart adds to them.
        rig.notifications.removeObserver(this);
        rig.notifications.addObserver(
            this, kTrackChangedNotification, [this](const Notification&) { ++posted.changed; },
            made.get());
        rig.notifications.addObserver(
            this, kTrackSavedNotification, [this](const Notification&) { ++posted.saved; },
            made.get());
        return made;
    }

    // Makes a track of key-1 blocks with the given beat counts in the given style and makes it
    // current; the style is set before the items are made.
    std::shared_ptr<VXTrack> loadTrack(std::uint64_t styleNumber,
                                       const std::vector<std::uint32_t>& beats) {
        service->setCurrentStyle(service->styleByNumber(static_cast<std::int64_t>(styleNumber)));
        auto track = std::make_shared<VXTrack>();
        for (std::uint32_t b : beats) track->addTrackItem(service->trackItemWithKey(1, 0, b));
        service->setCurrentTrack(track);
        return track;
    }

    fs::path documentsPath(const std::string& file) const {
        return rig.content.roots.documents / file;
    }

    test::EngineRig rig;
    std::ostringstream log;
    Posted posted;
    std::unique_ptr<VXBackingTrackService> service;
};

// One hand-written document: its JSON text and the style, block beats, loop markers and speed the
// service must show after opening it.
struct HandWrittenCase {
    const char* name;
    const char* document;
    std::uint64_t style;
    std::vector<std::uint32_t> beats;
    std::int64_t loopStart;
    std::int64_t loopEnd;
    double speed;
};

void PrintTo(const HandWrittenCase& c, std::ostream* os) { *os << c.name; }

class HandWrittenDocumentTest : public ServiceTest,
                                public ::testing::WithParamInterface<HandWrittenCase> {};

TEST_P(HandWrittenDocumentTest, OpensWithItsStyleMarkersAndSpeed) {
    const HandWrittenCase& c = GetParam();
    loadTrack(301, {8, 8});
    // Speed 1.5 differs from every case's, so a speed the open failed to apply would show.
    service->setSpeedFactor(1.5);
    const fs::path path = documentsPath("Hand.kvd");
    writeText(path, c.document);

    service->openTrack(path);

    ASSERT_NE(service->currentStyle(), nullptr);
    EXPECT_EQ(service->currentStyle()->number(), c.style);
    const auto track = service->currentTrack();
    EXPECT_EQ(beatsOf(*track), c.beats);
    EXPECT_EQ(rig.engine->loopStartBarNumber(), c.loopStart);
    EXPECT_EQ(rig.engine->loopEndBarNumber(), c.loopEnd);
    EXPECT_EQ(rig.engine->speedFactor(), c.speed);
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateSaved);
    // Opening posts the track-changed notification exactly once.
    EXPECT_EQ(posted.changed, 1);
}

// Style 301 has four beats a bar and 302 three, so 6 + 12 beats are 6 bars, 16 beats are 4 bars,
// and the repaired empty track of one 8-beat block ends at bar 2. A written speed of 0.85 comes
// back from the engine as static_cast<double>(0.85f).
INSTANTIATE_TEST_SUITE_P(
    Documents, HandWrittenDocumentTest,
    ::testing::Values(
        // 24 beats of 3/4 are 8 bars; an end of 0 is the last bar.
        HandWrittenCase{"EndZeroIsLastBar",
                        R"({"Genre": "Other", "Style": 302, "PlaybackSpeed": 0.85,
                            "LoopMarkerStart": 2, "LoopMarkerEnd": 0,
                            "TrackItems": [{"BeatCount": 6}, {"BeatCount": 6},
                                           {"BeatCount": 6}, {"BeatCount": 6}]})",
                        302,
                        {6, 6, 6, 6},
                        2,
                        8,
                        static_cast<double>(0.85f)},
        // Without an end marker the engine's markers for the new track stay: 0 to all bars.
        HandWrittenCase{"MissingEndKeepsTrackMarkers",
                        R"({"Style": 302, "PlaybackSpeed": 1.0, "LoopMarkerStart": 3,
                            "TrackItems": [{"BeatCount": 6}, {"BeatCount": 12}]})",
                        302,
                        {6, 12},
                        0,
                        6,
                        1.0},
        HandWrittenCase{"BothMarkersAsWritten",
                        R"({"Style": 301, "PlaybackSpeed": 1.25, "LoopMarkerStart": 1,
                            "LoopMarkerEnd": 3,
                            "TrackItems": [{"BeatCount": 8}, {"BeatCount": 8}]})",
                        301,
                        {8, 8},
                        1,
                        3,
                        1.25},
        // An empty track is repaired.
        HandWrittenCase{"EmptyTrack",
                        R"({"Style": 301, "PlaybackSpeed": 0.5, "TrackItems": []})",
                        301,
                        {8},
                        0,
                        2,
                        0.5},
        // No speed at all is no valid speed: the recorded tempo.
        HandWrittenCase{"NoSpeedPlaysAtRecordedTempo",
                        R"({"Style": 301, "TrackItems": [{"BeatCount": 16}]})",
                        301,
                        {16},
                        0,
                        4,
                        1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A document that fails to open: its bytes, or nullopt for no file at all, and the text the error
// must contain.
struct UnreadableCase {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file at all
    const char* why;                   // what the alert says of the cause
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableDocumentTest : public ServiceTest,
                               public ::testing::WithParamInterface<UnreadableCase> {};

// A document that cannot be opened leaves everything as it was, the unsaved mark included, and
// says why.
TEST_P(UnreadableDocumentTest, ChangesNothingAndSaysWhy) {
    // The state before the open differs from a fresh track in every checked way: style 302, four
    // blocks, loop 1 to 3, speed 1.25 and the modified mark.
    const auto track = loadTrack(302, {6, 6, 6, 6});
    track->setTrackState(VXTrack::kTrackStateModified);
    service->setStartBar(1, 3);
    service->setSpeedFactor(1.25);
    const fs::path path = documentsPath("Broken.kvd");
    if (GetParam().bytes) writeText(path, *GetParam().bytes);

    // Both entry points must refuse the same file and leave everything as it was.
    EXPECT_FALSE(service->loadCurrentTrackFromPath(path));
    EXPECT_FALSE(service->openTrack(path));

    EXPECT_EQ(service->currentTrack(), track);
    EXPECT_EQ(beatsOf(*track), (std::vector<std::uint32_t>{6, 6, 6, 6}));
    EXPECT_EQ(service->currentStyle()->number(), 302u);
    EXPECT_EQ(rig.engine->loopStartBarNumber(), 1);
    EXPECT_EQ(rig.engine->loopEndBarNumber(), 3);
    EXPECT_EQ(rig.engine->speedFactor(), 1.25);
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateModified);
    EXPECT_EQ(posted.changed, 0);
    const std::string& error = service->lastOpenError();
    EXPECT_NE(error.find("Broken.kvd"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;

    // The next open that works clears the reason.
    loadTrack(301, {8});
    ASSERT_TRUE(service->saveCurrentTrack());
    // savedTrackPath with no name and no author is where the unnamed track was just saved.
    EXPECT_TRUE(
        service->openTrack(service->documents().savedTrackPath(std::nullopt, std::nullopt)));
    EXPECT_EQ(service->lastOpenError(), "");
}

// Builds depth opening brackets followed by as many closing ones; nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// DeeplyNested puts 40 levels of arrays under TrackItems; Huge holds a name of 17 << 20 bytes,
// that is 17 MiB.
INSTANTIATE_TEST_SUITE_P(
    Documents, UnreadableDocumentTest,
    ::testing::Values(
        UnreadableCase{"Missing", std::nullopt, "cannot be read (No such file or directory)"},
        UnreadableCase{"Array", R"([{"Style": 301}])", "not a track"},
        UnreadableCase{"Number", "42", "not a track"},
        // An unknown style is refused rather than played in whatever style is current.
        UnreadableCase{"UnknownStyle", R"({"Style": 999, "PlaybackSpeed": 0.5, "TrackItems": []})",
                       "style 999 is not in the catalogue"},
        UnreadableCase{"Truncated", R"({"Style": 301, "TrackItems": [{"Beat)", "not a track"},
        UnreadableCase{"NotText", "{\"Style\": \"\xff\xfe\"}", "not a text file"},
        UnreadableCase{"Empty", "", "the file is empty"},
        UnreadableCase{"DeeplyNested", "{\"TrackItems\": " + nested(40) + "}", "nested"},
        UnreadableCase{"Huge", "{\"TrackName\": \"" + std::string(17 << 20, 'x') + "\"}",
                       "larger than a track may be"}),
    [](const auto& info) { return std::string(info.param.name); });

// An absent path is refused without touching the current track.
TEST_F(ServiceTest, AbsentPathChangesNothing) {
    const auto track = loadTrack(301, {8});
    EXPECT_FALSE(service->loadCurrentTrackFromPath(std::nullopt));
    EXPECT_EQ(service->currentTrack(), track);
}

TEST_F(ServiceTest, SaveAndOpenRoundTrip) {
    const auto track = loadTrack(302, {6, 12, 6});
    track->setTrackName("Song?/1");
    track->setTrackAuthor("Me");
    // Style 302 has three beats a bar, so 6 + 12 + 6 = 24 beats are 8 bars, which is why an end of
    // 0 opens as bar 8.
    service->setStartBar(1, 0);
    service->setSpeedFactor(0.85);
    EXPECT_FALSE(service->fileExistsForCurrentTrack());

    ASSERT_TRUE(service->saveCurrentTrack());
    // The file name joins name and author with the ? and / dropped: "Song?/1" by "Me" becomes
    // Song1-Me.kvd.
    EXPECT_TRUE(fs::is_regular_file(documentsPath("Song1-Me.kvd")));
    EXPECT_TRUE(service->fileExistsForCurrentTrack());
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateSaved);
    EXPECT_EQ(posted.saved, 1);
    // A saved document holds the speed as a double.
    const Value saved = Value::parse(readText(documentsPath("Song1-Me.kvd")));
    // The file holds 0.85 exactly as a double, while the engine after opening reports the float
    // value (see the check further down).
    EXPECT_EQ(saved["PlaybackSpeed"].get<double>(), 0.85);
    EXPECT_EQ(saved["Genre"], "Test Beat");

    // Saving again replaces the file; another name makes a second one.
    track->setTrackName("Other");
    ASSERT_TRUE(service->saveCurrentTrack());
    EXPECT_TRUE(fs::is_regular_file(documentsPath("Song1-Me.kvd")));
    EXPECT_TRUE(fs::is_regular_file(documentsPath("Other-Me.kvd")));

    // Open into a different state.
    loadTrack(301, {8});
    service->setSpeedFactor(1.0);
    service->openTrack(documentsPath("Song1-Me.kvd"));
    const auto opened = service->currentTrack();
    // Opening gives a new track object, not the one that was saved.
    EXPECT_NE(opened, track);
    EXPECT_EQ(opened->trackName(), "Song?/1");
    EXPECT_EQ(opened->trackAuthor(), "Me");
    EXPECT_EQ(beatsOf(*opened), (std::vector<std::uint32_t>{6, 12, 6}));
    EXPECT_EQ(service->currentStyle()->number(), 302u);
    EXPECT_EQ(rig.engine->loopStartBarNumber(), 1);
    EXPECT_EQ(rig.engine->loopEndBarNumber(), 8);
    EXPECT_EQ(rig.engine->speedFactor(), static_cast<double>(0.85f));

    service->deleteTrack(documentsPath("Song1-Me.kvd"));
    EXPECT_FALSE(fs::exists(documentsPath("Song1-Me.kvd")));
    EXPECT_EQ(service->currentTrack(), opened);
    service->deleteTrack(documentsPath("Song1-Me.kvd"));  // missing: nothing happens
}

TEST_F(ServiceTest, FailedSaveIsNotReportedAsSaved) {
    const auto track = loadTrack(301, {8});
    track->setTrackName("Song");
    track->setTrackState(VXTrack::kTrackStateModified);
    // A file where the documents folder should be: nothing can be written there.
    fs::remove_all(rig.content.roots.documents);
    writeText(rig.content.roots.documents, "in the way");

    EXPECT_FALSE(service->saveCurrentTrack());
    // A failed save keeps the modified mark and posts no saved notification.
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateModified);
    EXPECT_EQ(posted.saved, 0);
}

TEST_F(ServiceTest, FirstStartMakesNewTrackAndAutosavesEveryThirtySeconds) {
    // With no autosave on disk, start-up makes a track of one 8-beat block in style 301 at speed
    // 1.0.
    service->initializeData();
    const auto track = service->currentTrack();
    EXPECT_EQ(service->currentStyle()->number(), 301u);
    EXPECT_EQ(beatsOf(*track), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(track->trackItems().front()->blockType(), 0);
    // Untouched, a new track has nothing unsaved.
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateSaved);
    EXPECT_EQ(rig.engine->speedFactor(), 1.0);
    EXPECT_EQ(posted.changed, 1);

    const fs::path autosave = service->documents().autosavePath();
    // The autosave is due at 30 s: nothing exists at 29.9, the file does at 30.0.
    rig.loop.advance(29.9);
    EXPECT_FALSE(fs::exists(autosave));
    rig.loop.advance(0.1);
    ASSERT_TRUE(fs::exists(autosave));
    const Value first = Value::parse(readText(autosave));
    for (const char* key : {"TrackItems", "TrackComments", "TrackMixer", "Genre", "Style",
                            "LoopMarkerStart", "LoopMarkerEnd", "PlaybackSpeed"}) {
        EXPECT_TRUE(first.contains(key)) << key;
    }
    // The name and author are left out of the autosave.
    EXPECT_FALSE(first.contains("TrackName"));
    EXPECT_FALSE(first.contains("TrackAuthor"));

    // The next tick writes what the track is by then; the speed as written in saved documents.
    service->setCurrentStyle(service->styleByNumber(302));
    service->setSpeedFactor(0.85);
    // Changes after an autosave reach the file only at the next tick at 60 s, so at 59.9 it still
    // says style 301.
    rig.loop.advance(29.9);
    EXPECT_EQ(Value::parse(readText(autosave))["Style"], 301);
    rig.loop.advance(0.1);
    const Value second = Value::parse(readText(autosave));
    EXPECT_EQ(second["Style"], 302);
    EXPECT_EQ(second["PlaybackSpeed"].get<double>(), 0.85);
    // Neither the style and speed changes nor the autosave post a track-changed notification, and
    // the track keeps its saved state.
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateSaved);
    EXPECT_EQ(posted.changed, 1);

    // A restart restores it: its style replaces the default, and it counts as unsaved.
    auto engine = rig.makeEngine();
    auto restarted = makeService(*engine);
    restarted->initializeData();
    EXPECT_EQ(restarted->currentStyle()->number(), 302u);
    EXPECT_EQ(beatsOf(*restarted->currentTrack()), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(restarted->currentTrack()->trackState(), VXTrack::kTrackStateModified);
    EXPECT_EQ(engine->speedFactor(), static_cast<double>(0.85f));
    EXPECT_EQ(posted.changed, 2);
    // The restarted service is destroyed before its engine.
    restarted.reset();
    engine.reset();
}

TEST_F(ServiceTest, RestoredTrackKeepsItsStyleWhoeverAsksForItFirst) {
    // A track of the second style at 0.85, autosaved with a loop and a name.
    loadTrack(302, {8, 4, 8});
    service->setSpeedFactor(0.85);
    service->setStartBar(1, 2);
    service->currentTrack()->setTrackName(std::string("Groove"));
    ASSERT_TRUE(service->autosave());
    const fs::path autosave = service->documents().autosavePath();
    const std::string saved = readText(autosave);

    // Restoring must give the same result whether currentTrack is asked for before initializeData
    // or only after it.
    for (const bool askedFirst : {true, false}) {
        SCOPED_TRACE(askedFirst ? "track asked for before start-up" : "start-up first");
        auto engine = rig.makeEngine();
        auto restarted = makeService(*engine);
        // The shell's remote control and the editor ask for the track as they are built.
        if (askedFirst) ASSERT_NE(restarted->currentTrack(), nullptr);
        restarted->initializeData();
        EXPECT_EQ(restarted->currentStyle()->number(), 302u);
        EXPECT_EQ(engine->speedFactor(), static_cast<double>(0.85f));
        EXPECT_EQ(beatsOf(*restarted->currentTrack()), (std::vector<std::uint32_t>{8, 4, 8}));
        // The next autosave writes back exactly what was restored.
        rig.loop.advance(30.0);
        // The autosave written 30 s after the restore matches the earlier one value for value.
        EXPECT_EQ(Value::parse(readText(autosave)), Value::parse(saved));
        restarted.reset();
        engine.reset();
    }
}

TEST_F(ServiceTest, UnreadableAutosaveAtStartGivesNewTrack) {
    writeText(service->documents().autosavePath(), "{ torn");
    service->initializeData();
    ASSERT_NE(service->currentTrack(), nullptr);
    EXPECT_EQ(beatsOf(*service->currentTrack()), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(service->currentTrack()->trackState(), VXTrack::kTrackStateSaved);
}

// A tempo set in whole beats per minute (tapped: 500 on the 600 BPM style) is what a restart
// shows, and the autosave holds the very speed that was set.
TEST_F(ServiceTest, TempoComesBackFromTheAutosaveAsItWasSet) {
    loadTrack(301, {8});
    const std::uint64_t styleBpm = service->currentStyle()->bpm();
    // With the style at 600 BPM, the speed is 500 / 600, a value a float cannot hold exactly.
    const double speed = 500.0 / static_cast<double>(styleBpm);
    service->setSpeedFactor(speed);
    ASSERT_TRUE(service->autosave());
    const Value written = Value::parse(readText(service->documents().autosavePath()));
    EXPECT_EQ(written["PlaybackSpeed"].get<double>(), speed);

    auto engine = rig.makeEngine();
    auto restarted = makeService(*engine);
    restarted->initializeData();
    // After the restart the restored speed converts back to a whole 500 BPM.
    EXPECT_EQ(TempoRounding::wholeBpm(restarted->currentStyle()->bpm(), engine->speedFactor()),
              500);
    restarted.reset();
    engine.reset();
}

// A named change applied to the service or to its current track.
struct PlanCase {
    std::string name;
    std::function<void(VXBackingTrackService&, VXTrack&)> change;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class SessionPlanTest : public ServiceTest, public ::testing::WithParamInterface<PlanCase> {};

// Whatever changes in the session or its track, the engine plays at once (no step between) the
// plan built from the session as it now is, and the change is in it.
TEST_P(SessionPlanTest, TheEnginePlaysThePlanOfTheSession) {
    auto track = loadTrack(301, {8, 8, 8, 8});
    // Before any change, the engine's plan already matches one built from the session.
    const auto before = rig.engine->plan();
    ASSERT_EQ(before->input(), planInputFrom(service->session(), rig.engine->assets()));
    GetParam().change(*service, *track);
    const auto after = rig.engine->plan();
    EXPECT_EQ(after->input(), planInputFrom(service->session(), rig.engine->assets()));
    EXPECT_FALSE(after->input() == before->input()) << "the change did not reach the plan";
    // Every block must name one existing file for each channel of the plan.
    for (const auto& block : after->blocks()) {
        ASSERT_EQ(block.files.size(), static_cast<std::size_t>(after->input().channels));
        for (const auto& file : block.files) {
            ASSERT_TRUE(file.has_value());
            EXPECT_TRUE(fs::exists(*file)) << *file;
        }
    }
}

// Each case touches a different part of the session: style, speed, loop, click and cymbal mutes,
// mixing mode, the track's blocks, or the track itself.
INSTANTIATE_TEST_SUITE_P(
    Changes, SessionPlanTest,
    ::testing::Values(
        PlanCase{"AnotherStyle", [](VXBackingTrackService& s,
                                    VXTrack&) { s.setCurrentStyle(s.styleByNumber(302)); }},
        PlanCase{"Speed", [](VXBackingTrackService& s, VXTrack&) { s.setSpeedFactor(1.25); }},
        PlanCase{"LoopMarkers", [](VXBackingTrackService& s, VXTrack&) { s.setStartBar(1, 3); }},
        PlanCase{"ClickHeard",
                 [](VXBackingTrackService& s, VXTrack&) { s.setMetronomeMute(false); }},
        PlanCase{"CymbalMuted", [](VXBackingTrackService& s, VXTrack&) { s.setCymbalMute(true); }},
        PlanCase{"TrackLevelsOnly",
                 [](VXBackingTrackService& s, VXTrack&) { s.setUsesBlockLevelMixing(false); }},
        PlanCase{"ABlockAdded", [](VXBackingTrackService& s,
                                   VXTrack& t) { t.addTrackItem(s.trackItemWithKey(2, 0, 8)); }},
        PlanCase{"AGrooveChanged",
                 [](VXBackingTrackService&, VXTrack& t) { t.trackItemAtIndex(2)->setKey(3); }},
        PlanCase{"AnotherTrack",
                 [](VXBackingTrackService& s, VXTrack&) {
                     // A one-block track with key 0 replaces the current track.
                     auto other = std::make_shared<VXTrack>();
                     other->addTrackItem(s.trackItemWithKey(0, 0, 8));
                     s.setCurrentTrack(other);
                 }}),
    [](const auto& info) { return info.param.name; });

// A loop request and the end bar the engine must then hold.
struct LoopCase {
    std::uint64_t style;
    std::vector<std::uint32_t> beats;
    std::int64_t start;
    std::int64_t end;
    std::int64_t expectedEnd;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << "style " << c.style << ", loop " << c.start << " to " << c.end;
}

class SetStartBarTest : public ServiceTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(SetStartBarTest, EndZeroMeansLastWholeBar) {
    const LoopCase& c = GetParam();
    loadTrack(c.style, c.beats);
    service->setStartBar(c.start, c.end);
    EXPECT_EQ(rig.engine->loopStartBarNumber(), c.start);
    EXPECT_EQ(rig.engine->loopEndBarNumber(), c.expectedEnd);
}

// Style 301 has four beats a bar, so 8 + 2 beats are two whole bars plus half a bar, giving an end
// of 2, and a lone 2-beat block gives 0; style 302's four 6-beat blocks are 24 beats, 8 bars of
// three.
INSTANTIATE_TEST_SUITE_P(Loop, SetStartBarTest,
                         ::testing::Values(LoopCase{301, {8, 8, 8, 8}, 1, 0, 8},
                                           LoopCase{301, {8, 8, 8, 8}, 2, 5, 5},
                                           LoopCase{302, {6, 6, 6, 6}, 0, 0, 8},
                                           // Parts of a bar do not count.
                                           LoopCase{301, {8, 2}, 0, 0, 2},
                                           LoopCase{301, {2}, 0, 0, 0}));

// Toggling starts, pauses and resumes play; making a new track then stops the engine and posts one
// change.
TEST_F(ServiceTest, TogglePlaybackPlaysThenPausesAndNewTrackStops) {
    loadTrack(301, {8, 8});
    service->togglePlayback();
    rig.render(test::EngineRig::kStartFrame + 4410);
    EXPECT_TRUE(rig.engine->isPlaying());
    service->togglePlayback();
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusPaused);

    service->togglePlayback();
    rig.render(4410);
    EXPECT_TRUE(rig.engine->isPlaying());
    service->neoTrack();
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
    EXPECT_EQ(posted.changed, 1);
}

TEST_F(ServiceTest, ReportsUsageEvents) {
    AnalyticsLog analytics(rig.content.roots.temp / "analytics.jsonl");
    // This service is built directly rather than through makeService, so the fixture's counters
    // are not set on it.
    service = std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
        .engine = *rig.engine,
        .mainLoop = rig.loop,
        .roots = rig.content.roots,
        .notifications = rig.notifications,
        .analytics = &analytics,
        .catalogue = std::make_unique<GenreCatalogue>(rig.content.roots,
                                                      test::EngineContent::descriptor(), log),
        .log = &log,
    });
    service->setCurrentStyle(service->styleByNumber(301));
    service->neoTrack();
    service->currentTrack()->setTrackName("Song");
    ASSERT_TRUE(service->saveCurrentTrack());
    const fs::path saved = service->documents().savedTrackPath("Song", std::nullopt);
    service->openTrack(saved);
    service->playAtTrackItem(service->currentTrack()->trackItemAtIndex(0));
    service->stop();
    service->deleteTrack(saved);
    EXPECT_FALSE(fs::exists(saved));

    // These five events must appear in this order once the engine's own events are skipped.
    const std::vector<std::string> expected{
        "EVENT: New track created", "EVENT: Track Saved", "EVENT: Track opened",
        "EVENT: Playback jumped to block", "EVENT: Track deleted"};
    std::vector<std::string> events;
    std::istringstream lines(readText(analytics.file()));
    for (std::string line; std::getline(lines, line);) {
        const Value entry = Value::parse(line);
        const std::string name = entry.value("name", "");
        // The engine reports its own events to the same log.
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) continue;
        events.push_back(name);
        if (name == "EVENT: Track Saved") {
            // The saved event carries the track's genre.
            EXPECT_EQ(entry["parameters"]["Genre"], "Test Beat");
        }
    }
    EXPECT_EQ(events, expected);
}

// The only test that installs the process-wide service: threads race to install and read it.
TEST(ServiceInstanceThreadTest, InstallsExactlyOnceUnderRace) {
    // Four candidate services race to install; exactly one must win, and every thread must then
    // read the winner.
    test::EngineRig rig;
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<VXBackingTrackService>> candidates;
    std::vector<VXBackingTrackService*> addresses;
    for (int i = 0; i < kThreads; ++i) {
        candidates.push_back(
            std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
                .engine = *rig.engine,
                .mainLoop = rig.loop,
                .roots = rig.content.roots,
                .notifications = rig.notifications,
            }));
        addresses.push_back(candidates.back().get());
    }
    EXPECT_EQ(VXBackingTrackService::instance(), nullptr);

    std::atomic<int> installed{0};
    std::vector<VXBackingTrackService*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            if (VXBackingTrackService::install(
                    std::move(candidates[static_cast<std::size_t>(i)]))) {
                installed.fetch_add(1);
            }
            // Each thread reads the instance right after its own attempt, so even a losing thread
            // must already see the winner.
            seen[static_cast<std::size_t>(i)] = VXBackingTrackService::instance();
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(installed.load(), 1);
    VXBackingTrackService* winner = VXBackingTrackService::instance();
    // The winner must be one of the four candidates built here.
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), winner), addresses.end());
    for (VXBackingTrackService* one : seen) EXPECT_EQ(one, winner);
    // The losers are still owned here and go with the test; the winner outlives this rig and
    // is not used again.
}

}  // namespace
}  // namespace korvane
