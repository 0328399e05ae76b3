/*
 * Tests ControlMap, which turns raw MIDI messages into ControlAction values. The map keeps up/down
 * state across calls: match fires only when a bound note or controller goes from up to down, and
 * press reports which note or controller on which channel was just pressed. text and parse convert
 * a mapping to and from a space-separated form. bind, unbind and takeBindings edit a mapping and
 * are checked for what they keep.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/midi/ControlMap.h"

namespace korvane::test {
namespace {

// Each case feeds its messages in order to one map, so earlier messages set the state later ones
// are judged by; actions holds one entry per message, nullopt where nothing may fire.
struct MatchCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::optional<ControlAction>> actions;
};

class ControlMapDefaults : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ControlMapDefaults, MatchPressesOnly) {
    const MatchCase& c = GetParam();
    // A fresh default map per case, so no pedal left down by one case affects the next.
    ControlMap map = ControlMap::defaults();
    ASSERT_EQ(c.messages.size(), c.actions.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.match(c.messages[i].data(), c.messages[i].size()), c.actions[i]);
    }
}

constexpr auto kPlay = ControlAction::PlayPause;

// Controller values of 64 and up count as down and below as up: in the sweep 10 is up, 70 presses,
// 100 is still down, 30 releases and 64 presses again. Notes fire on any channel (0x9F is channel
// 16) at any velocity above zero. Velocity 0, note-off, unbound note 61, controller 1, a one-byte
// clock and pitch bend all give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlMapDefaults,
    ::testing::Values(
        MatchCase{"pedalDownUpDown",
                  {{0xB0, 64, 127}, {0xB0, 64, 0}, {0xB0, 64, 127}},
                  {kPlay, std::nullopt, kPlay}},
        // A continuous pedal sends a stream of values: one press, one release.
        MatchCase{"pedalSweep",
                  {{0xB3, 64, 10}, {0xB3, 64, 70}, {0xB3, 64, 100}, {0xB3, 64, 30}, {0xB3, 64, 64}},
                  {std::nullopt, kPlay, std::nullopt, std::nullopt, kPlay}},
        MatchCase{"notesOnAnyChannel",
                  {{0x90, 60, 100}, {0x99, 62, 1}, {0x90, 64, 90}, {0x9F, 65, 127}},
                  {ControlAction::Rewind, ControlAction::PreviousSection,
                   ControlAction::NextSection, ControlAction::TapTempo}},
        MatchCase{
            "releasesAndOthersDoNothing",
            {{0x90, 60, 0}, {0x80, 60, 64}, {0x90, 61, 100}, {0xB0, 1, 127}, {0xF8}, {0xE0, 0, 64}},
            {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// Channels are written 1-based after the slash, so /10 matches status 0x99 only; parse also
// accepts a comma between entries, while text writes spaces.
TEST(ControlMap, TextRoundTripsAndRefusesWhatIsNoMapping) {
    const ControlMap defaults = ControlMap::defaults();
    EXPECT_EQ(defaults.text(),
              "cc64=playpause note60=rewind note62=previous note64=next note65=tap");
    EXPECT_EQ(ControlMap::parse(defaults.text()), defaults);

    const auto custom = ControlMap::parse("note36/10=tap, cc80=playpause");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->text(), "note36/10=tap cc80=playpause");
    ControlMap map = *custom;
    const std::uint8_t onOtherChannel[] = {0x90, 36, 100};
    const std::uint8_t onChannelTen[] = {0x99, 36, 100};
    EXPECT_EQ(map.match(onOtherChannel, 3), std::nullopt);
    EXPECT_EQ(map.match(onChannelTen, 3), ControlAction::TapTempo);
    EXPECT_EQ(ControlMap::describe(map.binding(0)), "Note 36 ch 10");

    // Refused in turn: no action, note past 127, unknown action, unknown kind, channel past 16, no
    // number.
    for (const char* bad :
         {"note60", "note128=tap", "cc64=dance", "pitch3=tap", "note60/17=tap", "note=tap"}) {
        EXPECT_FALSE(ControlMap::parse(bad)) << bad;
    }
    // Empty text is an empty mapping, not a failure.
    EXPECT_EQ(ControlMap::parse("")->size(), 0u);
}

TEST(ControlMap, RebindingAMessageReplacesItsAction) {
    ControlMap map = ControlMap::defaults();
    using Kind = ControlMap::Binding::Kind;
    // Binding note 60 again replaces its action rather than adding an entry, so the size stays at
    // the default 5 and Rewind is left without a binding.
    ASSERT_TRUE(map.bind({Kind::Note, 60, ControlMap::kAnyChannel, ControlAction::TapTempo}));
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.bindingFor(ControlAction::Rewind), std::nullopt);
    // Fills the map with controllers on channel 0 until it is full; the bind after that must fail.
    for (std::uint8_t n = 0; map.size() < ControlMap::kMaxBindings; ++n) {
        ASSERT_TRUE(map.bind({Kind::Controller, n, 0, ControlAction::Rewind}));
    }
    EXPECT_FALSE(map.bind({Kind::Controller, 120, 0, ControlAction::Rewind}));
}

TEST(ControlMap, APressIsTheNoteOrControllerOnItsChannelAsLearnTakesIt) {
    using Kind = ControlMap::Binding::Kind;
    ControlMap map = ControlMap::defaults();
    struct Case {
        std::vector<std::uint8_t> message;
        std::optional<ControlMap::Binding> pressed;
    };
    // Channels in press results are 0-based: 0x99 gives 9 and 0xB2 gives 2. Controller 80 at 30 is
    // up, at 90 goes down, and at 127 is still down.
    const Case cases[] = {
        {{0x99, 36, 100}, ControlMap::Binding{Kind::Note, 36, 9}},
        {{0x99, 36, 0}, std::nullopt},  // a note-on without velocity is a release
        {{0xB2, 80, 30}, std::nullopt},
        {{0xB2, 80, 90}, ControlMap::Binding{Kind::Controller, 80, 2}},
        {{0xB2, 80, 127}, std::nullopt},  // still down
        {{0xC0, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pressed = map.press(c.message.data(), c.message.size());
        EXPECT_EQ(pressed.has_value(), c.pressed.has_value()) << int(c.message[1]);
        if (pressed && c.pressed) {
            EXPECT_EQ(*pressed, *c.pressed);
        }
    }
    // An any-channel binding matches channel 3 too; note 36 has no binding in the defaults.
    EXPECT_EQ(map.actionFor({Kind::Controller, 64, 3}), ControlAction::PlayPause);
    EXPECT_EQ(map.actionFor({Kind::Note, 64, 0}), ControlAction::NextSection);
    EXPECT_EQ(map.actionFor({Kind::Note, 36, 9}), std::nullopt);
}

TEST(ControlMap, UnbindingAnActionAndTakingBindingsKeepTheRest) {
    using Kind = ControlMap::Binding::Kind;
    ControlMap map = ControlMap::defaults();
    ASSERT_TRUE(map.bind({Kind::Note, 36, ControlMap::kAnyChannel, ControlAction::TapTempo}));
    // unbind drops every binding of the action, the added note 36 and the default note 65 alike.
    map.unbind(ControlAction::TapTempo);
    EXPECT_EQ(map.text(), "cc64=playpause note60=rewind note62=previous note64=next");

    // A pedal held down while the mapping changes is not pressed again by its next value.
    ControlMap audio = ControlMap::defaults();
    const std::uint8_t down[] = {0xB0, 64, 127};
    const std::uint8_t stillDown[] = {0xB0, 64, 100};
    EXPECT_EQ(audio.match(down, 3), ControlAction::PlayPause);
    // takeBindings copies the bindings but keeps this map's held state, so the pedal counts as
    // still down and value 100 does not press it again.
    audio.takeBindings(map);
    EXPECT_EQ(audio.text(), map.text());
    EXPECT_EQ(audio.match(stillDown, 3), std::nullopt);
}

}  // namespace
}  // namespace korvane::test
