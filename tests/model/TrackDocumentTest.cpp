/*
 * Checks reading and writing of track documents. A hand-written fixture must open with every
 * block, mix, comment and setting it holds. A track written with TrackDocument::text must parse
 * back to an equal dictionary and equal settings. Unusable files must give no document and a
 * one-line failure reason. Lenient reading must correct wrong types and ranges, with each
 * correction noted in a set order. A parsed TrackDocument holds the VXTrack plus genre, style,
 * loop markers and the speed as written; speedFactor is the speed the player actually uses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/TrackDocument.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// KORVANE_TEST_FIXTURES_DIR is a macro defined outside this file, and the fixtures lie under its
// documents folder.
const fs::path kFixtures = fs::path(KORVANE_TEST_FIXTURES_DIR) / "documents";

struct Channel {
    float level;
    bool solo;
    bool mute;
};

void expectMix(const KVMixerState& mix, const std::vector<Channel>& expected,
               const std::string& what) {
    // The channel count is asserted first, so the loop below never asks for a channel the mixer
    // lacks.
    ASSERT_EQ(mix.mixerChannelStates().size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int channel = static_cast<int>(i);
        // Levels are stored with single precision: the float nearest the written number.
        EXPECT_EQ(mix.levelForChannel(channel), static_cast<double>(expected[i].level))
            << what << " channel " << i;
        EXPECT_EQ(mix.soloForChannel(channel), expected[i].solo) << what << " channel " << i;
        EXPECT_EQ(mix.muteForChannel(channel), expected[i].mute) << what << " channel " << i;
    }
}

TEST(TrackDocument, HandWrittenDocumentOpensWithEverythingItHolds) {
    DocumentReadFailure failure;
    std::optional<TrackDocument> document =
        TrackDocument::read(kFixtures / "HandWritten.kvd", &failure);
    ASSERT_TRUE(document) << failure.detail;

    EXPECT_EQ(document->genreName(), "Classic Rock");
    EXPECT_EQ(document->styleNumber(), 101);
    ASSERT_TRUE(document->loopMarkers());
    EXPECT_EQ(document->loopMarkers()->startBar, 1);
    EXPECT_EQ(document->loopMarkers()->endBar, 0);
    EXPECT_EQ(document->playbackSpeed(), 0.85);
    // playbackSpeed keeps the written double, while speedFactor is the float the player uses.
    EXPECT_EQ(document->speedFactor(), 0.85f);

    const VXTrack& track = *document->track();
    EXPECT_EQ(track.trackName(), "Café Groove");
    EXPECT_EQ(track.trackAuthor(), "Zoë");
    EXPECT_EQ(track.trackState(), VXTrack::kTrackStateSaved);
    // 24 = 8 + 8 + 4 + 4 beats.
    EXPECT_EQ(track.beatsInTrack(), 24u);

    struct Block {
        std::int32_t key, variation, type;
        std::uint32_t beats;
    };
    const std::vector<Block> blocks{{0, 0, 0, 8}, {1, 1, 0, 8}, {2, 2, 2, 4}, {4, 0, 4, 4}};
    ASSERT_EQ(track.trackItems().size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const VXTrackItem& item = *track.trackItems()[i];
        EXPECT_EQ(item.key(), blocks[i].key) << "block " << i;
        EXPECT_EQ(item.keyVariation(), blocks[i].variation) << "block " << i;
        EXPECT_EQ(item.blockType(), blocks[i].type) << "block " << i;
        EXPECT_EQ(item.beatCount(), blocks[i].beats) << "block " << i;
        // Each block's delegate is the track that owns it.
        EXPECT_EQ(item.delegate(), &track) << "block " << i;
        ASSERT_NE(item.blockMixerState(), nullptr) << "block " << i;
    }

    // The master has six channels, with channel index 1 soloed and index 2 muted.
    const std::vector<Channel> master{{0.8f, false, false}, {0.25f, true, false},
                                      {0.5f, false, true},  {0.1f, false, false},
                                      {0.5f, false, false}, {0.5f, false, false}};
    expectMix(track.mixerState(), master, "master");
    expectMix(*track.trackItems()[0]->blockMixerState(),
              {{1.0f, false, false},
               {0.75f, false, false},
               {0.0f, false, true},
               {0.5f, false, false},
               {0.5f, false, false},
               {0.5f, false, false}},
              "block 1");
    // The block without its own mix gets a copy of the master, not the master itself.
    expectMix(*track.trackItems()[1]->blockMixerState(), master, "block 2");
    EXPECT_NE(track.trackItems()[1]->blockMixerState(), &track.mixerState());
    // Block 4's own mix sets channel 5 to 0.2, compared as that float widened to double.
    EXPECT_EQ(track.trackItems()[3]->blockMixerState()->levelForChannel(5),
              static_cast<double>(0.2f));

    ASSERT_EQ(track.comments().size(), 2u);
    EXPECT_EQ(track.comments()[0].comment(), "Intro");
    EXPECT_EQ(track.comments()[0].barIndex(), 0u);
    EXPECT_EQ(track.comments()[1].comment(), "Chorus ♪");
    EXPECT_EQ(track.comments()[1].barIndex(), 3u);

    // The fixture is complete except that block 2 has no mix, so that is the only note.
    EXPECT_THAT(document->notes(),
                ElementsAre("block 2: no BlockMixerState: the track's mix is copied"));
}

// A track with every kind of content: name, author, comments, changed master and block mixes.
std::unique_ptr<VXTrack> richTrack(std::optional<std::string> name,
                                   std::optional<std::string> author) {
    auto track = std::make_unique<VXTrack>();
    // Three block types and beat counts, with one change each to two block mixes and two to the
    // master, so a round trip that lost any member would show.
    track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, kBlockTypeNormal, 8));
    track->addTrackItem(std::make_shared<VXTrackItem>(1, 1, kBlockTypeFillB, 3));
    track->addTrackItem(std::make_shared<VXTrackItem>(4, 0, kBlockTypeEnding, 6));
    track->trackItems()[1]->blockMixerState()->setLevel(0.3, 4);
    track->trackItems()[2]->blockMixerState()->setSolo(true, 0);
    track->mixerState().setMute(true, 3);
    track->mixerState().setLevel(0.9, 1);
    // The quotes in this comment check escaping in the written JSON.
    track->setComment("Verse \"1\"", 0);
    track->setComment("Out", 3);
    track->setTrackName(std::move(name));
    track->setTrackAuthor(std::move(author));
    return track;
}

TEST(TrackDocument, SavedDocumentOpensAsTheSameTrackAndSettings) {
    struct Case {
        std::optional<std::string> name, author;
    };
    // One case is named, with a slash in the name, and one has neither name nor author.
    for (const Case& c : {Case{"Jam/Blues", "Bob"}, Case{std::nullopt, std::nullopt}}) {
        auto track = richTrack(c.name, c.author);
        // The fields are genre, style, loop start, loop end and speed. The style is above the
        // signed 32-bit range and the loop start is negative, so both must come back unchanged.
        const TrackDocument::Settings settings{"Classic Rock", 4000000000u, -1, 7, 1.3};
        const std::string text =
            TrackDocument::text(*track, settings, TrackDocument::SpeedPrecision::kDouble);

        std::optional<TrackDocument> document = TrackDocument::parse(text);
        ASSERT_TRUE(document);
        EXPECT_THAT(document->notes(), IsEmpty()) << text;
        // Equal dictionaries mean the blocks, mixes and comments all came back.
        EXPECT_EQ(document->track()->asDictionary(), track->asDictionary());
        EXPECT_EQ(document->track()->trackName(), c.name);
        EXPECT_EQ(document->genreName(), "Classic Rock");
        EXPECT_EQ(document->styleNumber(), 4000000000);
        ASSERT_TRUE(document->loopMarkers());
        EXPECT_EQ(document->loopMarkers()->startBar, -1);
        EXPECT_EQ(document->loopMarkers()->endBar, 7);
        EXPECT_EQ(document->playbackSpeed(), 1.3);

        // An unnamed track leaves its name and author out; every other member is always there.
        std::vector<std::string> members;
        const Value written = Value::parse(text);
        // The expected lists are alphabetical, so the comparison pins the member order as well as
        // the set.
        for (const auto& [key, value] : written.items()) members.push_back(key);
        std::vector<std::string> expected{"Genre",         "LoopMarkerEnd", "LoopMarkerStart",
                                          "PlaybackSpeed", "Style",         "TrackComments",
                                          "TrackItems",    "TrackMixer"};
        // With a name, both TrackName and TrackAuthor are written; the unnamed case has neither.
        if (c.name)
            expected = {"Genre",      "LoopMarkerEnd", "LoopMarkerStart", "PlaybackSpeed",
                        "Style",      "TrackAuthor",   "TrackComments",   "TrackItems",
                        "TrackMixer", "TrackName"};
        EXPECT_EQ(members, expected);
    }
}

TEST(TrackDocument, AutosaveWritesTheSpeedAsItsSinglePrecisionValue) {
    struct Case {
        double speed;
        const char* savedText;     // in a saved document
        const char* autosaveText;  // in the autosave document
    };
    // Saved text is the shortest decimal of the double. Autosave text is the float nearest it,
    // widened to double, so 1.1 becomes 1.100000023841858. 0.5 and 1.0 are exact in a float and
    // read the same both ways.
    for (const Case& c :
         {Case{1.1, "1.1", "1.100000023841858"}, Case{0.85, "0.85", "0.8500000238418579"},
          Case{0.5, "0.5", "0.5"}, Case{1.0, "1.0", "1.0"}}) {
        VXTrack track;
        track.addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, 8));
        TrackDocument::Settings settings;
        settings.playbackSpeed = c.speed;
        for (const auto precision :
             {TrackDocument::SpeedPrecision::kDouble, TrackDocument::SpeedPrecision::kSingle}) {
            const bool single = precision == TrackDocument::SpeedPrecision::kSingle;
            const std::string text = TrackDocument::text(track, settings, precision);
            const std::string member =
                std::string("\"PlaybackSpeed\": ") + (single ? c.autosaveText : c.savedText);
            EXPECT_NE(text.find(member), std::string::npos) << member << " in\n" << text;
            // Either way the player gets the same 32-bit speed back.
            std::optional<TrackDocument> document = TrackDocument::parse(text);
            ASSERT_TRUE(document);
            EXPECT_EQ(document->speedFactor(), static_cast<float>(c.speed)) << c.speed;
        }
    }
}

TEST(TrackDocument, UnusableDocumentsGiveNothing) {
    ScratchFolder folder;
    using Reason = DocumentReadFailure::Reason;
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        Reason reason;
    };
    const std::vector<Case> cases{
        {"missing file", [&] { return folder.path() / "missing.kvd"; }, Reason::kUnreadable},
        {"folder", [&] { return folder.write("folder.kvd/inside", "{}").parent_path(); },
         Reason::kUnreadable},
        {"empty file", [&] { return folder.write("empty.kvd", ""); }, Reason::kNotJson},
        {"plain text", [&] { return folder.write("text.kvd", "Song by Me"); }, Reason::kNotJson},
        {"cut short", [&] { return folder.write("cut.kvd", R"({"TrackItems": [{"Key": 1)"); },
         Reason::kNotJson},
        {"two objects", [&] { return folder.write("two.kvd", "{} {}"); }, Reason::kNotJson},
        {"number beyond a double",
         [&] { return folder.write("huge.kvd", R"({"PlaybackSpeed": 1e999})"); }, Reason::kNotJson},
        {"Latin-1 text", [&] { return folder.write("latin1.kvd", "{\"TrackName\": \"Caf\xe9\"}"); },
         Reason::kNotText},
        {"array", [&] { return folder.write("array.kvd", R"([{"TrackItems": []}])"); },
         Reason::kNotAnObject},
        {"string", [&] { return folder.write("string.kvd", R"("TrackItems")"); },
         Reason::kNotAnObject},
        {"number", [&] { return folder.write("number.kvd", "42"); }, Reason::kNotAnObject},
        {"null", [&] { return folder.write("null.kvd", "null"); }, Reason::kNotAnObject},
    };
    for (const Case& c : cases) {
        DocumentReadFailure failure;
        EXPECT_FALSE(TrackDocument::read(c.make(), &failure)) << c.what;
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        // The detail must be present and fit on one line.
        EXPECT_FALSE(failure.detail.empty()) << c.what;
        EXPECT_EQ(failure.detail.find('\n'), std::string::npos) << c.what;
    }
}

TEST(TrackDocument, LenientReadingRepairsAndSaysWhat) {
    struct Case {
        const char* text;
        std::function<void(const TrackDocument&)> check;
        std::vector<std::string> notes;  // exactly these, in this order
    };
    const std::vector<Case> cases{
        {R"({})",
         [](const TrackDocument& d) {
             // With every member missing, each member gets its default and one note, ending with
             // the added 8-beat block. playbackSpeed stays 0.0 while the note says 1, because the
             // raw value is kept and isValidSpeed rejects it.
             ASSERT_EQ(d.track()->trackItems().size(), 1u);
             const VXTrackItem& item = *d.track()->trackItems()[0];
             EXPECT_EQ(item.beatCount(), 8u);
             EXPECT_EQ(item.blockType(), kBlockTypeNormal);
             EXPECT_NE(item.blockMixerState(), nullptr);
             EXPECT_EQ(d.track()->trackState(), VXTrack::kTrackStateSaved);
             EXPECT_FALSE(d.genreName());
             EXPECT_EQ(d.styleNumber(), 0);
             EXPECT_FALSE(d.loopMarkers());
             EXPECT_EQ(d.playbackSpeed(), 0.0);
             EXPECT_FALSE(TrackDocument::isValidSpeed(d.playbackSpeed()));
         },
         {"no TrackItems", "no TrackMixer: six default channels", "no Genre",
          "no Style: reads as 0", "no loop markers: the player's default loop applies",
          "no PlaybackSpeed: read as 1 (the recorded tempo)",
          "no blocks: one 8-beat normal block added"}},
        {R"({"TrackItems": [], "TrackMixer": [], "Genre": "G", "Style": 3,
             "LoopMarkerStart": 0, "LoopMarkerEnd": 0, "PlaybackSpeed": 1})",
         [](const TrackDocument& d) {
             // Arrays that are present but empty give notes only about default channels and the
             // added block.
             EXPECT_EQ(d.track()->beatsInTrack(), 8u);
             // Six default channels: level 0.5.
             EXPECT_EQ(d.track()->mixerState().levelForChannel(5), 0.5);
         },
         {"TrackMixer: 0 of 6 channels given: the others are default channels",
          "no blocks: one 8-beat normal block added"}},
        {R"({"TrackItems": {"Key": 1}, "TrackName": 5, "TrackComments": "none",
             "TrackMixer": 0.5, "Genre": ["G"], "Style": "101abc", "LoopMarkerStart": "2",
             "LoopMarkerEnd": null, "PlaybackSpeed": "1.25", "Tempo": 90})",
         [](const TrackDocument& d) {
             // Every member has the wrong type. Style "101abc" is read from its leading digits as
             // 101, and PlaybackSpeed "1.25" is read as a number. A null LoopMarkerEnd counts as
             // missing, so no loop markers apply, and the unknown Tempo member is noted and
             // ignored.
             EXPECT_EQ(d.track()->beatsInTrack(), 8u);
             EXPECT_FALSE(d.track()->trackName());
             EXPECT_TRUE(d.track()->comments().empty());
             EXPECT_FALSE(d.genreName());
             EXPECT_EQ(d.styleNumber(), 101);
             EXPECT_FALSE(d.loopMarkers());
             EXPECT_EQ(d.speedFactor(), 1.25f);
         },
         {"TrackItems is not an array: ignored", "TrackName is not text: ignored",
          "TrackComments is not an array: ignored",
          "TrackMixer is not an array: six default channels", "Genre is not text: ignored",
          "Style given as text \"101abc\": read as 101",
          "no LoopMarkerEnd: the loop markers are not applied",
          "PlaybackSpeed given as text \"1.25\": read as 1.25", "unknown member \"Tempo\" ignored",
          "no blocks: one 8-beat normal block added"}},
        {R"({"TrackItems": [
               {"Key": 9000000000, "KeyVariation": 1.5, "BlockType": true, "BeatCount": "6",
                "BlockMixerState": 5},
               {"Key": 0, "Blocktype": 1, "BeatCount": -4, "BlockMixerState": [{"Level": 1}]},
               "fill"],
             "TrackMixer": [{"Level": 0.6, "Solo": "yes", "Pan": 0}, 3],
             "TrackComments": [{"CommentKey": 4, "BarIndex": -2}, []],
             "Genre": "G", "Style": 7.9, "LoopMarkerStart": 1, "LoopMarkerEnd": 2,
             "PlaybackSpeed": 0})",
         [](const TrackDocument& d) {
             // Key 9000000000 is first clamped to 2147483647 and later reset to 0 as unknown.
             // BeatCount -4 becomes 0 and that block is dropped. The misspelled "Blocktype" is an
             // unknown member, so block 2 has no BlockType.
             const VXTrack& track = *d.track();
             // The 0-beat block and the one that is no object are left out.
             ASSERT_EQ(track.trackItems().size(), 1u);
             const VXTrackItem& first = *track.trackItems()[0];
             EXPECT_EQ(first.key(), 0);  // no key code: groove A
             EXPECT_EQ(first.keyVariation(), 1);
             EXPECT_EQ(first.blockType(), 1);
             EXPECT_EQ(first.beatCount(), 6u);
             // Not an array: the block gets its own copy of the master mix.
             EXPECT_EQ(first.blockMixerState()->levelForChannel(0), static_cast<double>(0.6f));
             EXPECT_TRUE(first.blockMixerState()->soloForChannel(0));
             // Index 1 is the notes' channel 2, which was not an object and so has level 0.0;
             // index 2 is a default channel.
             EXPECT_EQ(track.mixerState().levelForChannel(1), 0.0);
             EXPECT_EQ(track.mixerState().levelForChannel(2), 0.5);
             ASSERT_EQ(track.comments().size(), 2u);
             // Comment 1's CommentKey 4 is not text, so the comment has none, and its bar -2
             // became 0.
             EXPECT_FALSE(track.comments()[0].comment());
             EXPECT_EQ(track.comments()[0].barIndex(), 0u);
             // Style 7.9 is cut to 7, not rounded to 8.
             EXPECT_EQ(d.styleNumber(), 7);
             EXPECT_FALSE(TrackDocument::isValidSpeed(d.playbackSpeed()));
         },
         {"block 1: Key 9000000000 is out of range: read as 2147483647",
          "block 1: KeyVariation 1.5 is not a whole number: read as 1",
          "block 1: BlockType given as true: read as 1",
          "block 1: BeatCount given as text \"6\": read as 6",
          "block 1: BlockMixerState is not an array: the track's mix is copied",
          "block 2: no KeyVariation: reads as 0",
          "block 2: no BlockType: reads as 0",
          "block 2: BeatCount -4 is out of range: read as 0",
          "block 2 BlockMixerState: 1 of 6 channels given: the others are default channels",
          "block 2: unknown member \"Blocktype\" ignored",
          "comment 1: CommentKey is not text: ignored",
          "comment 1: BarIndex -2 is out of range: read as 0",
          "comment 2: not an object: read as an empty comment on bar 0",
          "TrackMixer channel 1: Solo given as \"yes\": read as true",
          "TrackMixer channel 1: unknown member \"Pan\" ignored",
          "TrackMixer channel 2: not an object: level 0.0, not muted, not soloed",
          "TrackMixer: 2 of 6 channels given: the others are default channels",
          "Style 7.9 is not a whole number: read as 7",
          "PlaybackSpeed 0.0 is no valid speed: read as 1 (the recorded tempo)",
          "block 1: Key 9000000000 is unknown: read as 0",
          "block 2: -4 beats take no time: left out",
          "block 3: not a block: left out"}},
    };
    for (const Case& c : cases) {
        DocumentReadFailure failure;
        std::optional<TrackDocument> document = TrackDocument::parse(c.text, &failure);
        ASSERT_TRUE(document) << c.text << "\n" << failure.detail;
        SCOPED_TRACE(c.text);
        c.check(*document);
        // The whole list is compared in order. The last three notes come after the top-level
        // members' notes, so unknown keys and dropped blocks are reported after member-by-member
        // reading, still numbered by their place in the document.
        EXPECT_EQ(document->notes(), c.notes);
    }
}

}  // namespace
}  // namespace korvane
