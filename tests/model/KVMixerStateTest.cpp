/*
 * Tests KVMixerState, a mixer of per-channel level, mute and solo, through its three constructors
 * (none, a click channel index, an array Value), the array round trip, copy, setters, reset and
 * the delegate. Channel is a plain comparable triple, so a whole mix is checked with one
 * EXPECT_EQ. channelsOf reads a state into that form, and channelArray writes the array form that
 * the constructor reads. A ClickChannel passed to muteForChannel can override the stored mute of
 * its own channel for that one query, and each setter call and reset shown here reaches the
 * delegate once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/KVMixerState.h"
#include "model/KVMixerStateDelegate.h"

namespace korvane {
namespace {

struct Channel {
    double level;
    bool mute;
    bool solo;
    bool operator==(const Channel&) const = default;
};

// Reads every channel the state holds, in order, so the length of the result shows whether the
// state kept six channels or more.
std::vector<Channel> channelsOf(const KVMixerState& state) {
    std::vector<Channel> result;
    for (const KVMixerChannelState& c : state.mixerChannelStates())
        result.push_back({c.level(), c.mute(), c.solo()});
    return result;
}

// Writes one dictionary per channel under Level, Mute and Solo, the same keys that asArray
// produces.
Value channelArray(const std::vector<Channel>& channels) {
    Value array = Value::array();
    for (const Channel& c : channels)
        array.push_back({{"Level", c.level}, {"Mute", c.mute}, {"Solo", c.solo}});
    return array;
}

// Every padded or reset channel reads as this: level 0.5, unmuted, unsoloed.
constexpr Channel kDefault{0.5, false, false};

// Keeps the state named in each callback, so tests can count notifications and check where they
// came from.
struct CountingDelegate : KVMixerStateDelegate {
    void mixerStateModified(KVMixerState& state) override { calls.push_back(&state); }
    std::vector<const KVMixerState*> calls;
};

// Each case expects six default channels with only the click's channel muted; -1 and 6 lie outside
// channels 0 to 5, so nothing is muted.
TEST(KVMixerState, NewStateMutesTheGivenClickChannel) {
    struct Case {
        std::optional<int> clickChannel;  // nothing: none given
        int mutedChannel;                 // -1: none
    };
    for (const Case& c :
         {Case{std::nullopt, -1}, Case{-1, -1}, Case{0, 0}, Case{2, 2}, Case{5, 5}, Case{6, -1}}) {
        // The optional lets both constructors run in one loop, and emplace picks the one that
        // matches.
        std::optional<KVMixerState> made;
        if (c.clickChannel) {
            made.emplace(*c.clickChannel);
        } else {
            made.emplace();
        }
        const KVMixerState& state = *made;
        std::vector<Channel> expected(6, kDefault);
        if (c.mutedChannel >= 0) expected[c.mutedChannel].mute = true;
        // -99 marks the no-click case in a failure message.
        EXPECT_EQ(channelsOf(state), expected) << c.clickChannel.value_or(-99);
    }
}

TEST(KVMixerState, ArrayFormIsPaddedToSixAndLongerArraysAreKept) {
    // The array form does not reset: nothing gets muted.
    const Channel a{0.25, true, false}, b{1.0, false, true}, z{0.0, false, false};
    struct Case {
        Value array;
        std::vector<Channel> expected;
    };
    // The last case traces as follows: the first dictionary lacks Mute and so reads level 1.0,
    // unmuted, soloed, which equals b. The bare 7 reads as z. Missing keys therefore give 0.0 and
    // false, not kDefault's 0.5.
    const std::vector<Case> cases = {
        {Value(), std::vector<Channel>(6, kDefault)},
        {Value("not an array"), std::vector<Channel>(6, kDefault)},
        {channelArray({}), std::vector<Channel>(6, kDefault)},
        {channelArray({a, b, a}), {a, b, a, kDefault, kDefault, kDefault}},
        {channelArray({a, b, a, b, a, b, z, b}), {a, b, a, b, a, b, z, b}},
        // A channel entry that is not a dictionary reads as all keys missing.
        {Value::array({Value{{"Level", 1.0}, {"Solo", true}}, 7}),
         {b, z, kDefault, kDefault, kDefault, kDefault}},
    };
    for (const Case& c : cases) {
        KVMixerState state(c.array);
        EXPECT_EQ(channelsOf(state), c.expected) << c.array.dump();
    }
}

TEST(KVMixerState, HandWrittenChannelDictionariesReadLeniently) {
    struct Case {
        Value dictionary;
        Channel expected;
    };
    // Traced: "0.75 loud" keeps its leading 0.75, and a level of true reads 1.0. Objects, arrays
    // and null read as zero or false. The non-zero numbers 2 and 1.5 read as true.
    const std::vector<Case> cases = {
        {Value::object(), {0.0, false, false}},
        {Value{{"Level", "0.75 loud"}, {"Mute", "YES"}, {"Solo", "0"}}, {0.75, true, false}},
        {Value{{"Level", true}, {"Mute", 2}, {"Solo", Value::array({1})}}, {1.0, true, false}},
        {Value{{"Level", Value::object()}, {"Mute", nullptr}, {"Solo", 1.5}}, {0.0, false, true}},
    };
    for (const Case& c : cases) {
        KVMixerChannelState channel(c.dictionary);
        EXPECT_EQ((Channel{channel.level(), channel.mute(), channel.solo()}), c.expected)
            << c.dictionary.dump();
    }
}

// None of these doubles is exact in a float, so the level read back equals the float-rounded value
// and differs from the double that was set. Dumping to JSON text and parsing again mirrors a
// document save and load.
TEST(KVMixerState, LevelsKeepSinglePrecisionThroughTheArrayForm) {
    KVMixerState state(Value::array());
    for (double level : {0.1, 0.3, 0.7, 1.0 / 3.0}) {
        state.setLevel(level, 0);
        // Through JSON text, as a document stores it.
        KVMixerState back(Value::parse(state.asArray().dump()));
        EXPECT_EQ(back.levelForChannel(0), static_cast<double>(static_cast<float>(level)));
        EXPECT_NE(back.levelForChannel(0), level);
    }
}

// Seven channels, one more than six, come back unchanged, so the array form keeps extra channels
// instead of cutting them to six.
TEST(KVMixerState, ArrayRoundTripKeepsEveryChannel) {
    const std::vector<Channel> channels = {
        {0.5, true, false},  {0.25, false, true}, {1.0, true, true},   {0.0, false, false},
        {0.75, false, true}, {0.5, true, false},  {0.125, false, true}};
    KVMixerState state(channelArray(channels));
    KVMixerState back(Value::parse(state.asArray().dump()));
    EXPECT_EQ(channelsOf(back), channels);
}

// Without a click, muteForChannel answers with the stored mute. A ClickChannel naming the same
// channel answers with its own flag instead, and that answer is never written back to the stored
// mute or to asArray.
TEST(KVMixerState, TheClickChannelKeepsItsStoredMuteUnlessTheClickIsGiven) {
    KVMixerState state(3);  // stored mute of channel 3 is now true
    EXPECT_TRUE(state.mixerChannelStates()[3].mute());
    EXPECT_TRUE(state.muteForChannel(3));
    EXPECT_FALSE(state.muteForChannel(3, ClickChannel{3, false}));

    state.setMute(false, 3);
    EXPECT_TRUE(state.muteForChannel(3, ClickChannel{3, true}));  // the click's flag
    EXPECT_FALSE(state.muteForChannel(3));
    EXPECT_FALSE(state.asArray()[3]["Mute"].get<bool>());  // the array form is what is stored
    EXPECT_FALSE(state.mixerChannelStates()[3].mute()) << "asking stores nothing";

    // Another genre: the click moved; channel 3 is an ordinary channel again.
    state.setMute(true, 3);
    // The click now names channel 1. Channel 3 answers with its stored true, while channel 1's
    // stored true is overridden by the click's false.
    EXPECT_TRUE(state.muteForChannel(3, ClickChannel{1, false}));
    state.setMute(true, 1);
    EXPECT_FALSE(state.muteForChannel(1, ClickChannel{1, false}));
    EXPECT_TRUE(state.asArray()[1]["Mute"].get<bool>());
}

// Two engines (the user's and a rendering's) ask about their own clicks of the same mix.
TEST(KVMixerState, AGivenClickAnswersForItsChannel) {
    // Both clicks name channel 3 but carry opposite flags. The same stored mix gives each one its
    // own answer.
    const ClickChannel rendering{3, true};
    const ClickChannel users{3, false};
    KVMixerState state;
    state.setMute(false, 3);
    state.setMute(true, 1);
    EXPECT_FALSE(state.muteForChannel(3));
    EXPECT_TRUE(state.muteForChannel(3, rendering));
    EXPECT_FALSE(state.muteForChannel(3, users));
    EXPECT_TRUE(state.muteForChannel(1, rendering));  // an ordinary channel: the stored mute
    EXPECT_FALSE(state.muteForChannel(1, ClickChannel{1, false}));
    EXPECT_FALSE(state.muteForChannel(3, ClickChannel{1, false}));
    EXPECT_FALSE(state.mixerChannelStates()[3].mute()) << "asking stores nothing";
}

// The source has seven channels, but the copy holds only the first six. The copy has no delegate,
// and its edits reach neither the source nor the source's delegate.
TEST(KVMixerState, CopyIsSeparateHasNoDelegateAndHoldsSixChannels) {
    const std::vector<Channel> channels = {
        {0.25, false, true}, {0.5, true, false},  {1.0, false, false}, {0.0, true, true},
        {0.75, false, true}, {0.5, false, false}, {0.9, true, true}};
    KVMixerState source(channelArray(channels));
    CountingDelegate delegate;
    source.setDelegate(&delegate);

    auto copy = source.copy();
    EXPECT_EQ(copy->delegate(), nullptr);
    // The source's values replace the copy's defaults.
    EXPECT_EQ(channelsOf(*copy), std::vector<Channel>(channels.begin(), channels.begin() + 6));

    copy->setLevel(0.125, 2);
    copy->setSolo(true, 5);
    EXPECT_EQ(source.levelForChannel(2), 1.0);
    EXPECT_FALSE(source.soloForChannel(5));
    EXPECT_TRUE(delegate.calls.empty());
}

// Three setter calls and reset(4) make four callbacks, all naming this state. reset returns every
// channel to kDefault and mutes the given channel, as the click constructor does.
TEST(KVMixerState, SettersAndResetTellTheDelegate) {
    KVMixerState state;
    CountingDelegate delegate;
    state.setDelegate(&delegate);

    state.setLevel(0.9, 1);
    state.setMute(true, 2);
    state.setSolo(true, 3);
    EXPECT_EQ(state.levelForChannel(1), 0.9);
    EXPECT_TRUE(state.muteForChannel(2));
    EXPECT_TRUE(state.soloForChannel(3));
    state.reset(4);
    std::vector<Channel> expected(6, kDefault);
    expected[4].mute = true;
    EXPECT_EQ(channelsOf(state), expected);
    EXPECT_EQ(delegate.calls.size(), 4u);
    for (const KVMixerState* s : delegate.calls) EXPECT_EQ(s, &state);

    // Indices outside the channels are ignored and read as silent, unmuted, unsoloed.
    state.setLevel(1.0, 6);
    // Out of range, the setters change nothing and notify no one. The getters read 0.0, false and
    // false, not kDefault.
    state.setSolo(true, -1);
    EXPECT_EQ(delegate.calls.size(), 4u);
    EXPECT_EQ(state.levelForChannel(6), 0.0);
    EXPECT_FALSE(state.soloForChannel(-1));
    EXPECT_FALSE(state.muteForChannel(99));
}

}  // namespace
}  // namespace korvane
