/*
 * Tests Session, which holds a track with its style, genre, loop, speed, click mute and saved
 * mark, against a two-style GenreCatalogue built from an in-memory descriptor. Session reports
 * each change kind to its SessionListeners. SessionLoader turns a parsed TrackDocument into a
 * Session plus notes, or into a refusal. trackTitle derives a title from a track and a genre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/GenreCatalogue.h"
#include "model/Session.h"
#include "model/SessionLoader.h"
#include "model/TrackDocument.h"
#include "model/TrackDocumentBounds.h"
#include "model/TrackTitle.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

// One family with two sub-genres: a 4/4 style 301 (8-beat blocks) and a 3/4 style 302 (6-beat).
Value descriptor() {
    // style and subGenre build the catalogue's JSON shape; only Number and TimeSignature differ
    // between the two styles.
    const auto style = [](int number, int signature) {
        return Value{{"Number", number}, {"BPM", 120}, {"TimeSignature", signature}};
    };
    const auto subGenre = [&](const char* name, Value styles) {
        return Value{{"Name", name},
                     {"Folder", name},
                     {"File", "F"},
                     {"BPM", 120},
                     {"TimeSignature", 0},
                     {"Styles", std::move(styles)},
                     {"Descriptors", Value::array({"DRUMS"})}};
    };
    return Value::array(
        {Value{{"Name", "Family"},
               {"SubGenres", Value::array({subGenre("Straight", Value::array({style(301, 0)})),
                                           subGenre("Waltz", Value::array({style(302, 2)}))})}}});
}

// Each beat count becomes one block. The saved state is set after the blocks are added, so the
// track starts unmodified.
std::shared_ptr<VXTrack> trackOf(const std::vector<std::uint32_t>& beats) {
    auto track = std::make_shared<VXTrack>();
    for (std::uint32_t b : beats) track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, b));
    track->setTrackState(VXTrack::kTrackStateSaved);  // as read from a document
    return track;
}

// Keeps change kinds in arrival order, so a test can see which notifications a call produced.
struct Heard : SessionListener {
    std::vector<SessionChange> changes;
    void sessionChanged(const Session&, SessionChange change) override {
        changes.push_back(change);
    }
};

class SessionTest : public ::testing::Test {
  protected:
    // The catalogue writes its warnings into the stream. The stream is declared first because
    // members initialise in declaration order.
    SessionTest() : catalogue(StorageRoots{}, descriptor(), warnings) {}

    std::ostringstream warnings;
    GenreCatalogue catalogue;
};

// end is the loop's expected last bar, counted in the style's bars.
struct LoopCase {
    std::int64_t style;
    std::vector<std::uint32_t> beats;
    std::int64_t end;
};

// A new track loops over all its whole bars, counted in the style's bars; less than a bar loops
// over two.
TEST_F(SessionTest, ANewTrackLoopsOverItsWholeBars) {
    // setTrack replaces the earlier loop {3, 9} with one starting at bar 0. Traced: 24 beats in
    // 4-beat bars are 6 bars, and 12 beats in 3-beat bars are 4. 10 beats hold 2 whole bars and
    // drop the extra 2 beats, while 2 beats, under one bar, loop over 2.
    for (const LoopCase& c : std::vector<LoopCase>{
             {301, {8, 8, 8}, 6}, {302, {6, 6}, 4}, {301, {8, 2}, 2}, {301, {2}, 2}}) {
        Session session;
        session.setStyle(catalogue.styleByNumber(c.style));
        session.setLoop({3, 9});
        session.setTrack(trackOf(c.beats));
        EXPECT_EQ(session.loop(), (Session::Loop{0, c.end})) << c.style << " " << c.beats.size();
    }
}

// The first setStyle sends kStyle and unmuting the click sends kMixing. Setting the same style
// again sends nothing and leaves the click on. Switching to 301 mutes the click within a single
// kStyle notice.
TEST_F(SessionTest, AnotherStyleBringsItsGenreAndMutesTheClick) {
    Session session;
    Heard heard;
    session.addListener(&heard);
    const VXStyle* waltz = catalogue.styleByNumber(302);
    session.setStyle(waltz);
    session.setMetronomeMute(false);
    EXPECT_EQ(session.genre(), &waltz->genre());
    session.setStyle(waltz);  // the same style: no change, the click stays on
    EXPECT_FALSE(session.isMetronomeMute());
    session.setStyle(catalogue.styleByNumber(301));
    EXPECT_TRUE(session.isMetronomeMute());
    EXPECT_EQ(session.genre()->name(), "Straight");
    EXPECT_EQ(heard.changes,
              (std::vector<SessionChange>{SessionChange::kStyle, SessionChange::kMixing,
                                          SessionChange::kStyle}));
    // A listener gone hears nothing more.
    session.removeListener(&heard);
    // After removal the listener gets no more changes.
    session.setSpeedFactor(1.25);
    EXPECT_EQ(heard.changes.size(), 3u);
}

// isModified reads the track's own state. An item edit marks the track, and markSaved and
// markModified write that same state.
TEST_F(SessionTest, TheSavedMarkIsTheTracks) {
    Session session;
    const auto track = trackOf({8});
    session.setTrack(track);
    EXPECT_FALSE(session.isModified());
    track->trackItemAtIndex(0)->setKey(2);  // an edit marks it
    EXPECT_TRUE(session.isModified());
    session.markSaved();
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateSaved);
    session.markModified();
    EXPECT_EQ(track->trackState(), VXTrack::kTrackStateModified);
}

// The track name wins when it is set. Otherwise the family name is used, reached alike from the
// sub-genre or the family. An asterisk is added while the track is modified, and no track and no
// genre give an empty string.
TEST_F(SessionTest, TheTitleIsTheNameOrTheGenreFamilyMarkedWhileUnsaved) {
    const VXGenre* waltz = &catalogue.styleByNumber(302)->genre();
    const auto named = trackOf({8});
    named->setTrackName(std::string("Groove"));
    const auto unnamed = trackOf({8});
    EXPECT_EQ(trackTitle(named.get(), waltz), "Groove");
    EXPECT_EQ(trackTitle(unnamed.get(), waltz), "Family");
    EXPECT_EQ(trackTitle(unnamed.get(), waltz->parentGenre()), "Family");
    EXPECT_EQ(trackTitle(nullptr, nullptr), "");
    named->setTrackState(VXTrack::kTrackStateModified);
    EXPECT_EQ(trackTitle(named.get(), waltz), "Groove*");
}

// Every entry point reads a document alike: a block a style switch left longer than its stems
// is kept (it ends in silence) with a note, a spacer longer than the engine queues is shortened,
// an unknown style is refused.
TEST_F(SessionTest, TheLoaderKeepsLongBlocksShortensLongSpacersAndRefusesUnknownStyles) {
    // Traced: style 302 has 6-beat stems, so the 12-beat block is kept with beats 7 to 12 noted as
    // silent. The 896-beat spacer (BlockType 5) is cut to 6 × kMaxSpacerBlocks. LoopMarkerEnd 0
    // reads as the last bar: (6 + 12 + 384) / 3 = 134 bars of 3 beats. These repairs leave the
    // session unmodified.
    const SessionLoader loader(catalogue);
    auto result = loader.load(*TrackDocument::parse(
        R"({"Style": 302, "PlaybackSpeed": 0.75, "LoopMarkerStart": 1, "LoopMarkerEnd": 0,
            "TrackItems": [{"BeatCount": 6}, {"BeatCount": 12},
                           {"BlockType": 5, "BeatCount": 896}]})"));
    ASSERT_TRUE(result);
    const Session& session = *result.loaded->session;
    EXPECT_EQ(session.style()->number(), 302u);
    std::vector<std::uint32_t> beats;
    for (const auto& item : session.track()->trackItems()) beats.push_back(item->beatCount());
    EXPECT_EQ(beats, (std::vector<std::uint32_t>{6, 12, 6 * trackbounds::kMaxSpacerBlocks}));
    EXPECT_EQ(session.speedFactor(), 0.75);
    EXPECT_EQ(session.loop(), (Session::Loop{1, (6 + 12 + 6 * trackbounds::kMaxSpacerBlocks) / 3}));
    const auto& notes = result.loaded->notes;
    const auto noted = [&notes](const std::string& text) {
        return std::any_of(notes.begin(), notes.end(), [&text](const std::string& note) {
            return note.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(noted("block 2: 12 beats, but the style's stems hold 6: beats 7 to 12 are silent"));
    EXPECT_TRUE(noted("block 3: 896 beats, but the style's spacers hold 384: read as 384"));
    EXPECT_FALSE(session.isModified());

    // A style number missing from the catalogue fails the whole load with kUnknownStyle and a
    // cause naming the number.
    const auto unknown = loader.load(*TrackDocument::parse(R"({"Style": 303, "TrackItems": []})"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.refusal.reason, SessionRefusal::Reason::kUnknownStyle);
    EXPECT_EQ(unknown.refusal.cause(), "style 303 is not in the catalogue");
}

}  // namespace
}  // namespace korvane
