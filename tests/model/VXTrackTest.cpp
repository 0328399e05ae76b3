/*
 * Tests VXTrack and its VXTrackItem blocks: the dictionary form read and written, lenient reading
 * of hand-written and out-of-range values, inserting and removing blocks, comments, fix on an
 * empty track, and the notifications that edits post. PostedNames records, in order, the three
 * track notifications posted by one track on the default NotificationCenter, so each case can
 * compare the exact sequence. Blocks report edits to their track through a delegate pointer. The
 * tests check that this pointer is set when a track adopts a block and cleared when the block is
 * removed or replaced, or when the track is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"

namespace korvane {
namespace {

// Records, in order, the track notifications one track posts.
class PostedNames {
  public:
    // Passing the track as the sender limits recording to notifications from that track. This
    // object serves as the observer key, so copying is deleted to keep two objects from sharing
    // one registration.
    explicit PostedNames(const VXTrack& track) {
        for (const char* name : {kTrackModifiedNotification, kTrackAddedLengthNotification,
                                 kTrackLengthChangedNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const Notification& n) { m_names.push_back(n.name); }, &track);
        }
    }
    // The registered lambdas capture this, so they must be removed before the object is destroyed.
    ~PostedNames() { NotificationCenter::defaultCenter().removeObserver(this); }
    PostedNames(const PostedNames&) = delete;
    PostedNames& operator=(const PostedNames&) = delete;

    // The names posted since the last call.
    std::vector<std::string> take() { return std::exchange(m_names, {}); }

  private:
    std::vector<std::string> m_names;
};

// Stored as std::string so that Names vectors built from them compare directly with the recorded
// names.
const std::string kModified = kTrackModifiedNotification;
const std::string kAdded = kTrackAddedLengthNotification;
const std::string kChanged = kTrackLengthChangedNotification;
using Names = std::vector<std::string>;

// Builds one block entry using the keys the track and item constructors read.
Value blockDictionary(int key, int variation, int type, std::uint32_t beats) {
    return {{"Key", key}, {"KeyVariation", variation}, {"BlockType", type}, {"BeatCount", beats}};
}

// A saved track of `blocks` blocks of 8 beats with keys 0, 1, 2, ...
std::unique_ptr<VXTrack> savedTrack(int blocks) {
    Value items = Value::array();
    for (int i = 0; i < blocks; ++i) items.push_back(blockDictionary(i, 0, 0, 8));
    // A track built from a dictionary starts in the saved state, which the notification and state
    // checks below rely on.
    return std::make_unique<VXTrack>(Value{{"TrackItems", items}});
}

// A fresh block with no track and no mix; 4 beats unless another count is given.
std::shared_ptr<VXTrackItem> block(std::uint32_t beats = 4) {
    return std::make_shared<VXTrackItem>(1, 1, kBlockTypeNormal, beats);
}

TEST(VXTrack, DictionaryRoundTripThroughJsonText) {
    VXTrack track;
    track.setClickChannel(5);
    track.setTrackName("Blues in E");
    track.setTrackAuthor("Ana");
    track.addTrackItem(std::make_shared<VXTrackItem>(2, 2, kBlockTypeNormal, 8));
    track.addTrackItem(std::make_shared<VXTrackItem>(0, 0, kBlockTypeFillB, 1));
    track.addTrackItem(std::make_shared<VXTrackItem>(4, 0, kBlockTypeEnding, 4));
    // The second block's mix is changed so that the round trip must carry per-block mixes and not
    // only the track's mix.
    track.trackItems()[1]->blockMixerState()->setLevel(0.25, 3);
    track.mixerState().setSolo(true, 2);
    track.setComment("Verse", 0);
    // A non-ASCII comment checks that text survives both dump and parse.
    track.setComment("Chorus ü", 4);

    const Value written = track.asDictionary();
    // Reading from dumped text instead of from the Value also checks the JSON text form.
    VXTrack read(Value::parse(written.dump()));
    EXPECT_EQ(read.trackState(), VXTrack::kTrackStateSaved);
    EXPECT_EQ(read.trackName(), "Blues in E");
    EXPECT_EQ(read.trackAuthor(), "Ana");
    ASSERT_EQ(read.trackItems().size(), 3u);
    const auto& second = *read.trackItems()[1];
    EXPECT_EQ((std::vector<int>{second.key(), second.keyVariation(), second.blockType(),
                                static_cast<int>(second.beatCount())}),
              (std::vector<int>{0, 0, kBlockTypeFillB, 1}));
    // Blocks read from a dictionary are adopted, so their delegate is the new track.
    EXPECT_EQ(second.delegate(), &read);
    EXPECT_EQ(second.blockMixerState()->levelForChannel(3), 0.25);
    EXPECT_TRUE(read.mixerState().soloForChannel(2));
    ASSERT_EQ(read.comments().size(), 2u);
    EXPECT_EQ(read.comments()[1].comment(), "Chorus ü");
    EXPECT_EQ(read.comments()[1].barIndex(), 4u);
    // Writing the read track again gives back the same dictionary, so every written field is also
    // read.
    EXPECT_EQ(read.asDictionary(), written);
    // Beat counts are written as unsigned numbers, not as signed integers.
    EXPECT_TRUE(written["TrackItems"][0]["BeatCount"].is_number_unsigned());
}

TEST(VXTrack, TrackWithoutNameOrBlocksStillWritesItsLists) {
    VXTrack track;
    const Value written = track.asDictionary();
    // A missing name and author are left out rather than written as null. Both lists are still
    // written when empty, and the track mix always has six channels.
    EXPECT_FALSE(written.contains("TrackName"));
    EXPECT_FALSE(written.contains("TrackAuthor"));
    EXPECT_EQ(written["TrackItems"], Value::array());
    EXPECT_EQ(written["TrackComments"], Value::array());
    EXPECT_EQ(written["TrackMixer"].size(), 6u);
    VXTrack read(written);
    EXPECT_EQ(read.trackName(), std::nullopt);
    EXPECT_EQ(read.trackAuthor(), std::nullopt);
}

TEST(VXTrack, HandWrittenDictionaryReadsLeniently) {
    const Value dictionary = Value::parse(R"json({
        "TrackName": 12,
        "TrackAuthor": "Ben",
        "TrackItems": [
            {"Key": "2", "KeyVariation": "1 (B)", "BlockType": [3], "BeatCount": "6 beats"},
            {"Key": true, "BeatCount": 7.9, "BlockMixerState": [{"Level": "0.5", "Mute": 1}]},
            {"BlockMixerState": "none"},
            "not a block"
        ],
        "TrackComments": [{"CommentKey": "Intro", "BarIndex": "3"}, {"CommentKey": 5}],
        "TrackMixer": [{"Level": 0.8, "Solo": "true"}, {"Level": 0.2}]
})json");
    // Values of the wrong kind fall back to a default or to a number taken from the start of a
    // string: "2" gives 2, "1 (B)" gives 1, "6 beats" gives 6, 7.9 gives 7, true gives 1, an array
    // gives 0 and a numeric name gives no name.
    VXTrack track(dictionary);
    EXPECT_EQ(track.trackName(), std::nullopt);
    EXPECT_EQ(track.trackAuthor(), "Ben");
    ASSERT_EQ(track.trackItems().size(), 4u);

    struct Expected {
        int key, variation, type;
        std::uint32_t beats;
        float level0;  // level of channel 0 in the block's mix, kept to single precision
    };
    // A bare string entry and a block whose mix is not an array still count as blocks. Both take
    // the track mix, so channel 0 reads 0.8.
    const Expected expected[] = {
        {2, 1, 0, 6, 0.8f}, {1, 0, 0, 7, 0.5f}, {0, 0, 0, 0, 0.8f}, {0, 0, 0, 0, 0.8f}};
    for (std::size_t i = 0; i < 4; ++i) {
        const VXTrackItem& item = *track.trackItems()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(item.key(), e.key) << i;
        EXPECT_EQ(item.keyVariation(), e.variation) << i;
        EXPECT_EQ(item.blockType(), e.type) << i;
        EXPECT_EQ(item.beatCount(), e.beats) << i;
        ASSERT_NE(item.blockMixerState(), nullptr) << i;
        EXPECT_EQ(item.blockMixerState()->mixerChannelStates().size(), 6u) << i;
        EXPECT_EQ(item.blockMixerState()->levelForChannel(0), static_cast<double>(e.level0)) << i;
    }
    // Mute 1 reads as true. The first block's solo comes from the track mix, where the string
    // "true" was read as true.
    EXPECT_TRUE(track.trackItems()[1]->blockMixerState()->muteForChannel(0));
    EXPECT_TRUE(track.trackItems()[0]->blockMixerState()->soloForChannel(0));

    // Each block without its own mix got its own copy of the track's mix.
    track.trackItems()[0]->blockMixerState()->setLevel(0.1, 1);
    EXPECT_NE(track.trackItems()[2]->blockMixerState()->levelForChannel(1),
              track.trackItems()[0]->blockMixerState()->levelForChannel(1));
    // The track's own mix keeps channel 1 at 0.2 from the second TrackMixer entry, so blocks got
    // copies and did not share it.
    EXPECT_EQ(track.mixerState().levelForChannel(1), static_cast<double>(0.2f));

    ASSERT_EQ(track.comments().size(), 2u);
    EXPECT_EQ(track.comments()[0].comment(), "Intro");
    EXPECT_EQ(track.comments()[0].barIndex(), 3u);
    // A non-string comment key reads as no comment, and a missing bar index reads as 0.
    EXPECT_EQ(track.comments()[1].comment(), std::nullopt);
    EXPECT_EQ(track.comments()[1].barIndex(), 0u);
    EXPECT_EQ(track.trackState(), VXTrack::kTrackStateSaved);
}

TEST(VXTrack, OutOfRangeNumbersAreHeldToTheir32BitRange) {
    // 2147483647 is the largest signed 32-bit value, and unsigned fields read from a dictionary
    // are held to it.
    constexpr std::uint32_t kMax32 = 2147483647u;
    struct Case {
        Value stored;
        std::uint32_t beats;
        std::uint32_t barIndex;
    };
    // Negative values become 0, larger values become the maximum instead of wrapping, and numeric
    // strings are parsed.
    const Case cases[] = {
        {-1, 0, 0},
        {"-5", 0, 0},
        {4294967296LL, kMax32, kMax32},  // not wrapped to 0
        {1e12, kMax32, kMax32},
        {"3000000000", kMax32, kMax32},
        {"12", 12, 12},
    };
    for (const Case& c : cases) {
        VXTrackItem item(Value{{"BeatCount", c.stored}});
        EXPECT_EQ(item.beatCount(), c.beats) << c.stored.dump();
        VXTrackComment comment(Value{{"BarIndex", c.stored}});
        EXPECT_EQ(comment.barIndex(), c.barIndex) << c.stored.dump();
    }
    // Signed keys are held at the lower signed 32-bit bound, -2147483648.
    EXPECT_EQ(VXTrackItem(Value{{"Key", -3000000000LL}}).key(), -2147483647 - 1);
    // A bar index beyond the written range is kept at its largest value, not made negative.
    EXPECT_EQ(VXTrackComment("x", 4000000000u).asDictionary()["BarIndex"], 2147483647);
}

// The 1e12 count is held to 2147483647 when read, while blocks made through the constructor keep
// 4294967295. The total 8 + 2147483647 + 2 × 4294967295 = 10737418245 is larger than 32 bits, so
// the sum must be kept in 64 bits.
TEST(VXTrack, BeatsInTrackDoesNotWrap) {
    auto track = savedTrack(1);
    track->addTrackItem(std::make_shared<VXTrackItem>(Value{{"BeatCount", 1e12}}));
    track->addTrackItem(block(4294967295u));
    track->addTrackItem(block(4294967295u));
    EXPECT_EQ(track->beatsInTrack(),
              std::uint64_t{8} + 2147483647u + 2 * std::uint64_t{4294967295u});
}

TEST(VXTrack, NotificationsInOrderAndNumber) {
    struct Case {
        const char* what;
        std::function<void(VXTrack&)> act;
        Names posted;
        int state;
    };
    // The first change to a saved track posts the modified notification once, and later changes
    // post only their own name. The state then reads 1, while a track nothing reached stays at 0,
    // the saved state.
    const Case cases[] = {
        {"insert", [](VXTrack& t) { t.insertTrackItem(block(), 1); }, {kModified, kAdded}, 1},
        {"add twice",
         [](VXTrack& t) {
             t.addTrackItem(block());
             t.addTrackItem(block());
         },
         {kModified, kAdded, kAdded},
         1},
        {"remove one of two",
         [](VXTrack& t) { t.removeTrackItem(*t.trackItems()[0]); },
         {kModified, kChanged},
         1},
        {"each block setter",
         [](VXTrack& t) {
             // Every block setter reports a length change, including the setters of key, variation
             // and type, and not only the beat count setter.
             VXTrackItem& item = *t.trackItems()[1];
             item.setKey(2);
             item.setKeyVariation(2);
             item.setBlockType(kBlockTypeFillA);
             item.setBeatCount(4);
         },
         {kModified, kChanged, kChanged, kChanged, kChanged},
         1},
        {"comment", [](VXTrack& t) { t.setComment("Bridge", 2); }, {kModified}, 1},
        {"mix with the track as delegate",
         [](VXTrack& t) {
             // A block mix posts to the track only after the track is set as its delegate, and
             // then only the modified notification, once for both edits.
             KVMixerState& mix = *t.trackItems()[0]->blockMixerState();
             mix.setDelegate(&t);
             mix.setLevel(0.3, 0);
             mix.setMute(true, 1);
         },
         {kModified},
         1},
        {"mix without delegate",
         [](VXTrack& t) {
             // Neither mix has a delegate here, so nothing is posted and the track stays saved.
             t.mixerState().setLevel(0.3, 0);
             t.trackItems()[0]->blockMixerState()->setSolo(true, 0);
         },
         {},
         0},
        {"saved again, then modified",
         [](VXTrack& t) {
             t.trackItems()[0]->setKey(1);
             // Setting the state back to saved makes the next change post the modified
             // notification again.
             t.setTrackState(VXTrack::kTrackStateSaved);
             t.trackItems()[0]->setKey(2);
         },
         {kModified, kChanged, kModified, kChanged},
         1},
        {"setters post nothing",
         [](VXTrack& t) {
             // Whole-value setters and fix post nothing, although setTrackState still leaves the
             // track in the modified state.
             t.setTrackName("x");
             t.setTrackState(VXTrack::kTrackStateModified);
             t.setTrackItems({block()});
             t.setComments({});
             t.setMixerState(std::make_unique<KVMixerState>());
             t.fix();
         },
         {},
         1},
    };
    for (const Case& c : cases) {
        auto track = savedTrack(2);
        // Subscribing after savedTrack has built the track keeps setup posts out of the recording.
        PostedNames posted(*track);
        c.act(*track);
        EXPECT_EQ(posted.take(), c.posted) << c.what;
        EXPECT_EQ(track->trackState(), c.state) << c.what;
    }
}

TEST(VXTrack, RemoveTrackItemRules) {
    struct Case {
        int blocks;
        bool removeAMember;
        bool result;
        std::size_t blocksAfter;
        Names posted;
    };
    const Case cases[] = {
        {0, false, false, 0, {}},
        {1, true, false, 1, {}},
        {1, false, false, 1, {}},
        {2, true, true, 1, {kModified, kChanged}},
        // Not among the blocks: still reported as done, and the track counts as changed.
        {2, false, true, 2, {kModified, kChanged}},
        {3, true, true, 2, {kModified, kChanged}},
    };
    for (const Case& c : cases) {
        auto track = savedTrack(c.blocks);
        auto outsider = block();
        // The target is either the track's last block or a block that was never added.
        auto target = c.removeAMember ? track->trackItems().back() : outsider;
        PostedNames posted(*track);
        EXPECT_EQ(track->removeTrackItem(*target), c.result) << c.blocks;
        EXPECT_EQ(track->trackItems().size(), c.blocksAfter) << c.blocks;
        EXPECT_EQ(posted.take(), c.posted) << c.blocks;
        // A block can still be found in the track only if it was a member and its removal failed.
        EXPECT_EQ(track->indexOfTrackItem(*target).has_value(), c.removeAMember && !c.result);
        if (c.removeAMember) {
            // A removed block no longer reports to the track.
            EXPECT_EQ(target->delegate(), c.result ? nullptr : track.get());
            target->setKey(9);
            // A block that stayed in the track still posts through it when edited; a removed block
            // posts nothing.
            EXPECT_EQ(posted.take(), (c.result ? Names{} : Names{kModified, kChanged}));
        }
    }
}

TEST(VXTrack, InsertPlacesAdoptsAndKeepsAnExistingMix) {
    auto track = savedTrack(2);
    // The click channel decides which channel a newly created default mix mutes.
    track->setClickChannel(1);
    const auto first = track->trackItems()[0];
    const auto second = track->trackItems()[1];

    auto withMix = block();
    // A block that already has a mix keeps it on insertion; a block without one gets a default mix
    // from the track.
    withMix->setBlockMixerState(std::make_unique<KVMixerState>(Value::array()));
    withMix->blockMixerState()->setLevel(0.9, 0);
    auto withoutMix = block();
    auto pastTheEnd = block();
    track->insertTrackItem(withMix, 0);
    track->insertTrackItem(withoutMix, 2);
    // An index past the end appends the block, and a null block is ignored without adding an
    // entry.
    track->insertTrackItem(pastTheEnd, 99);
    track->insertTrackItem(nullptr, 0);

    EXPECT_EQ(track->trackItems(), (std::vector<std::shared_ptr<VXTrackItem>>{
                                       withMix, first, withoutMix, second, pastTheEnd}));
    for (const auto& item : track->trackItems()) EXPECT_EQ(item->delegate(), track.get());
    EXPECT_EQ(withMix->blockMixerState()->levelForChannel(0), 0.9);
    // A new default mix mutes the click channel.
    EXPECT_TRUE(withoutMix->blockMixerState()->mixerChannelStates()[1].mute());
}

TEST(VXTrack, CommentRules) {
    using Step = std::pair<std::optional<std::string>, std::uint32_t>;
    using Comments = std::vector<std::pair<std::optional<std::string>, std::uint32_t>>;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Comments result;
    };
    // Each bar holds at most one comment. Setting a bar that has one replaces it in place, and
    // empty or absent text removes it. On a bar without a comment, even empty or absent text is
    // added. Every case posts the modified notification once and nothing else.
    const Case cases[] = {
        {"add in insertion order", {{"b", 4}, {"a", 0}}, {{"b", 4}, {"a", 0}}},
        {"replace keeps the place", {{"a", 0}, {"b", 4}, {"c", 0}}, {{"c", 0}, {"b", 4}}},
        {"empty removes", {{"a", 0}, {"b", 4}, {"", 0}}, {{"b", 4}}},
        {"absent removes", {{"a", 0}, {std::nullopt, 0}}, {}},
        {"empty is added when the bar has none", {{"", 2}}, {{"", 2}}},
        {"absent is added when the bar has none", {{std::nullopt, 2}}, {{std::nullopt, 2}}},
        {"an added empty one is then replaced", {{"", 2}, {"x", 2}}, {{"x", 2}}},
    };
    for (const Case& c : cases) {
        auto track = savedTrack(1);
        PostedNames posted(*track);
        for (const Step& step : c.steps) track->setComment(step.first, step.second);
        Comments result;
        for (const VXTrackComment& comment : track->comments())
            result.emplace_back(comment.comment(), comment.barIndex());
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(posted.take(), Names{kModified}) << c.what;
    }
}

TEST(VXTrack, FixGivesAnEmptyTrackOneNormalBlock) {
    // An empty list and a null TrackItems value both give a track with no blocks.
    for (const Value& items : {Value::array(), Value()}) {
        VXTrack track(Value{{"TrackItems", items}});
        // With click channel 0, the block that fix creates must have channel 0 muted in its mix.
        track.setClickChannel(0);
        PostedNames posted(track);
        // fix adds one normal block with key 0, variation 0 and 8 beats, adopts it and gives it a
        // mix. It posts nothing and leaves the track saved.
        track.fix();
        ASSERT_EQ(track.trackItems().size(), 1u);
        const VXTrackItem& item = *track.trackItems()[0];
        EXPECT_EQ((std::vector<std::int64_t>{item.key(), item.keyVariation(), item.blockType(),
                                             item.beatCount()}),
                  (std::vector<std::int64_t>{0, 0, kBlockTypeNormal, 8}));
        EXPECT_EQ(item.delegate(), &track);
        ASSERT_NE(item.blockMixerState(), nullptr);
        EXPECT_TRUE(item.blockMixerState()->mixerChannelStates()[0].mute());
        EXPECT_EQ(track.trackState(), VXTrack::kTrackStateSaved);
        EXPECT_EQ(posted.take(), Names{});
    }
    // On a track that already has blocks, fix keeps the same block objects in the same order.
    auto track = savedTrack(2);
    const auto before = track->trackItems();
    track->fix();
    EXPECT_EQ(track->trackItems(), before);
}

TEST(VXTrack, NeighboursOfABlock) {
    auto track = savedTrack(3);
    const auto items = track->trackItems();
    auto outsider = block();
    // Neighbours are found by identity, so an equal copy of the first block has none.
    auto copyOfFirst = items[0]->copy();  // equal, but not the same block
    struct Case {
        const VXTrackItem* item;
        std::shared_ptr<VXTrackItem> previous;
        std::shared_ptr<VXTrackItem> next;
    };
    const Case cases[] = {{items[0].get(), nullptr, items[1]},
                          {items[1].get(), items[0], items[2]},
                          {items[2].get(), items[1], nullptr},
                          {outsider.get(), nullptr, nullptr},
                          {copyOfFirst.get(), nullptr, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(track->previousTrackItem(*c.item), c.previous);
        EXPECT_EQ(track->nextTrackItem(*c.item), c.next);
    }
    auto single = savedTrack(1);
    // A track's only block has neither a next nor a previous neighbour.
    EXPECT_EQ(single->nextTrackItem(*single->trackItems()[0]), nullptr);
    EXPECT_EQ(single->previousTrackItem(*single->trackItems()[0]), nullptr);
}

TEST(VXTrack, CopyOfABlockIsDetachedWithItsOwnMix) {
    auto track = savedTrack(1);
    VXTrackItem& original = *track->trackItems()[0];
    original.setKeyVariation(2);
    original.setBlockType(kBlockTypeFillC);
    original.setBeatCount(3);
    original.blockMixerState()->setLevel(0.75, 4);

    // A copy has no delegate and its own mix object, but writes the same dictionary as the
    // original.
    auto copy = original.copy();
    EXPECT_EQ(copy->delegate(), nullptr);
    EXPECT_EQ(copy->asDictionary(), original.asDictionary());
    ASSERT_NE(copy->blockMixerState(), original.blockMixerState());
    copy->blockMixerState()->setLevel(0.125, 4);
    EXPECT_EQ(original.blockMixerState()->levelForChannel(4), 0.75);

    PostedNames posted(*track);
    // Editing the detached copy posts nothing to the track and leaves the original's key
    // unchanged.
    copy->setKey(3);
    EXPECT_EQ(posted.take(), Names{});
    EXPECT_EQ(original.key(), 0);

    // A block made without a mix copies to a block without a mix and writes no BlockMixerState
    // key.
    VXTrackItem bare(0, 1, 0, 8);
    EXPECT_EQ(bare.copy()->blockMixerState(), nullptr);
    EXPECT_FALSE(bare.asDictionary().contains("BlockMixerState"));
}

TEST(VXTrack, BlocksThatOutliveTheirTrackStopPointingAtIt) {
    std::shared_ptr<VXTrackItem> kept;
    std::shared_ptr<VXTrackItem> replaced;
    {
        auto track = savedTrack(2);
        kept = track->trackItems()[0];
        replaced = track->trackItems()[1];
        // Both mixes get the track as delegate so the test can check that destroying the track
        // clears them.
        kept->blockMixerState()->setDelegate(track.get());
        track->mixerState().setDelegate(track.get());
        // setTrackItems drops null entries, clears the delegate of the block that leaves, and
        // adopts the new block.
        track->setTrackItems({kept, nullptr, block()});
        EXPECT_EQ(track->trackItems().size(), 2u);
        EXPECT_EQ(replaced->delegate(), nullptr);
        EXPECT_EQ(track->trackItems()[1]->delegate(), track.get());
    }
    // Once the track is destroyed, neither the kept block nor its mix has a delegate.
    EXPECT_EQ(kept->delegate(), nullptr);
    EXPECT_EQ(kept->blockMixerState()->delegate(), nullptr);
    kept->setBeatCount(2);  // must not reach the destroyed track
    kept->blockMixerState()->setLevel(0.2, 0);
    EXPECT_EQ(kept->beatCount(), 2u);
}

}  // namespace
}  // namespace korvane
