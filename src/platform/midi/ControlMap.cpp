/*
 * Names and titles for actions, plus a fixed-size table of up to kMaxBindings MIDI bindings with
 * per-controller pressed state. Raw MIDI reaches an action in two steps: press turns a message
 * into a note or controller press, and actionFor looks that press up in the table. match simply
 * chains the two. text and parse convert the table to and from the settings string, and bind is
 * the one path that adds entries, so both defaults and parse keep the no-duplicate rule.
 */
#include "platform/midi/ControlMap.h"

#include <charconv>

#include "platform/midi/MidiMessages.h"

namespace korvane {

std::string_view controlActionName(ControlAction action) {
    switch (action) {
        case ControlAction::PlayPause:
            return "playpause";
        case ControlAction::Rewind:
            return "rewind";
        case ControlAction::NextSection:
            return "next";
        case ControlAction::PreviousSection:
            return "previous";
        case ControlAction::TapTempo:
            return "tap";
    }
    return "";
}

std::optional<ControlAction> controlActionNamed(std::string_view name) {
    // Inverse of controlActionName, found by comparing against every action's name; a name no
    // action has gives nothing.
    for (ControlAction action : kControlActions) {
        if (controlActionName(action) == name) return action;
    }
    return std::nullopt;
}

std::string_view controlActionTitle(ControlAction action) {
    switch (action) {
        case ControlAction::PlayPause:
            return "Play / pause";
        case ControlAction::Rewind:
            return "Rewind";
        case ControlAction::NextSection:
            return "Next section";
        case ControlAction::PreviousSection:
            return "Previous section";
        case ControlAction::TapTempo:
            return "Tap tempo";
    }
    return "";
}

ControlMap ControlMap::defaults() {
    using Kind = Binding::Kind;
    // Every default binding uses kAnyChannel, so the same pedal or note works on all sixteen
    // channels.
    ControlMap map;
    map.bind({Kind::Controller, 64, kAnyChannel, ControlAction::PlayPause});
    map.bind({Kind::Note, 60, kAnyChannel, ControlAction::Rewind});
    map.bind({Kind::Note, 62, kAnyChannel, ControlAction::PreviousSection});
    map.bind({Kind::Note, 64, kAnyChannel, ControlAction::NextSection});
    map.bind({Kind::Note, 65, kAnyChannel, ControlAction::TapTempo});
    return map;
}

bool ControlMap::bind(Binding binding) {
    for (std::size_t i = 0; i < m_count; ++i) {
        Binding& b = m_bindings[i];
        // A binding counts as the same message only when kind, number and channel all match, so a
        // channel-specific binding and an any-channel binding of the same number are kept as
        // separate entries.
        if (b.kind == binding.kind && b.number == binding.number && b.channel == binding.channel) {
            b.action = binding.action;
            return true;
        }
    }
    // The full check comes after the search, so replacing an existing message still succeeds when
    // the table is full.
    if (m_count == kMaxBindings) return false;
    m_bindings[m_count++] = binding;
    return true;
}

void ControlMap::unbind(ControlAction action) {
    // Compacts in place and keeps the order of the remaining bindings; pressed state is left
    // alone.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_bindings[i].action != action) m_bindings[kept++] = m_bindings[i];
    }
    m_count = kept;
}

void ControlMap::takeBindings(const ControlMap& other) noexcept {
    m_bindings = other.m_bindings;
    m_count = other.m_count;
}

void ControlMap::clear() {
    m_count = 0;
    // Unlike unbind and takeBindings, this also forgets pressed state, so a pedal still held
    // counts as rising on its next value of 64 or more.
    m_pressed.fill(false);
}

std::optional<ControlMap::Binding> ControlMap::bindingFor(ControlAction action) const {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_bindings[i].action == action) return m_bindings[i];
    }
    return std::nullopt;
}

std::optional<ControlAction> ControlMap::match(const std::uint8_t* message,
                                               std::size_t size) noexcept {
    const auto pressed = press(message, size);
    return pressed ? actionFor(*pressed) : std::nullopt;
}

std::optional<ControlMap::Binding> ControlMap::press(const std::uint8_t* message,
                                                     std::size_t size) noexcept {
    // Needs status plus two data bytes; the status high nibble is the message kind, the low nibble
    // the channel 0-15, and data bytes are masked to 7 bits.
    if (message == nullptr || size < 3) return std::nullopt;
    const std::uint8_t kind = message[0] & 0xF0;
    const int channel = message[0] & 0x0F;
    const std::uint8_t number = message[1] & 0x7F;
    const std::uint8_t value = message[2] & 0x7F;
    // Note-on with velocity 0 is not a press, and note-offs are ignored; notes keep no pressed
    // state.
    if (kind == midi::kNoteOn && value > 0) {
        return Binding{Binding::Kind::Note, number, channel};
    }
    if (kind != midi::kControlChange) return std::nullopt;
    // One flag per channel and controller, for example channel 2, CC 64 gives index 2 * 128 + 64 =
    // 320 of 2048.
    bool& down = m_pressed[static_cast<std::size_t>(channel) * 128 + number];
    // Only the rise counts: a pedal sends many values while it moves.
    const bool rises = value >= 64 && !down;
    // Values 0, 70, 90, 30, 100 trigger at 70 and again at 100, but not at 90.
    down = value >= 64;
    if (!rises) return std::nullopt;
    return Binding{Binding::Kind::Controller, number, channel};
}

std::optional<ControlAction> ControlMap::actionFor(const Binding& pressed) const noexcept {
    // The first matching binding in table order wins, and an any-channel binding matches a press
    // on every channel.
    for (std::size_t i = 0; i < m_count; ++i) {
        const Binding& b = m_bindings[i];
        if (b.kind == pressed.kind && b.number == pressed.number &&
            (b.channel == kAnyChannel || b.channel == pressed.channel)) {
            return b.action;
        }
    }
    return std::nullopt;
}

std::string ControlMap::text() const {
    std::string out;
    for (std::size_t i = 0; i < m_count; ++i) {
        const Binding& b = m_bindings[i];
        if (!out.empty()) out += ' ';
        out += b.kind == Binding::Kind::Note ? "note" : "cc";
        out += std::to_string(b.number);
        // Channels are stored 0-15 but written 1-16, for example channel 9 gives
        // "note60/10=rewind", which parse reads back.
        if (b.channel != kAnyChannel) out += "/" + std::to_string(b.channel + 1);
        out += '=';
        out += controlActionName(b.action);
    }
    return out;
}

namespace {

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12a" or empty text gives nothing; a leading minus
    // parses and is rejected by the callers' range checks.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Spaces and commas separate words, repeats allowed, so "cc64=playpause, note60/10=rewind" gives
// two bindings; empty text gives an empty map, and any malformed word fails the whole parse.
std::optional<ControlMap> ControlMap::parse(std::string_view text) {
    ControlMap map;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == ',') {
            ++at;
            continue;
        }
        std::size_t end = text.find_first_of(" ,", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        at = end;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view message = word.substr(0, equals);
        const auto action = controlActionNamed(word.substr(equals + 1));
        if (!action) return std::nullopt;
        Binding binding;
        binding.action = *action;
        if (message.starts_with("note")) {
            binding.kind = Binding::Kind::Note;
            message.remove_prefix(4);
        } else if (message.starts_with("cc")) {
            binding.kind = Binding::Kind::Controller;
            message.remove_prefix(2);
        } else {
            return std::nullopt;
        }
        const std::size_t slash = message.find('/');
        // Without a slash, substr takes the rest of the text, so the whole remainder must be the
        // number.
        const auto number = wholeNumber(message.substr(0, slash));
        if (!number || *number < 0 || *number > 127) return std::nullopt;
        binding.number = static_cast<std::uint8_t>(*number);
        if (slash != std::string_view::npos) {
            const auto channel = wholeNumber(message.substr(slash + 1));
            if (!channel || *channel < 1 || *channel > 16) return std::nullopt;
            binding.channel = *channel - 1;
        }
        // Because bind replaces the same message, a later word for it wins; a seventeenth distinct
        // message fails the parse.
        if (!map.bind(binding)) return std::nullopt;
    }
    return map;
}

std::string ControlMap::describe(const Binding& binding) {
    std::string out = binding.kind == Binding::Kind::Note ? "Note " : "CC ";
    out += std::to_string(binding.number);
    if (binding.channel != kAnyChannel) out += " ch " + std::to_string(binding.channel + 1);
    return out;
}

// Order matters, so the same bindings in a different order compare unequal; pressed state is not
// compared.
bool ControlMap::operator==(const ControlMap& other) const {
    if (m_count != other.m_count) return false;
    for (std::size_t i = 0; i < m_count; ++i) {
        if (!(m_bindings[i] == other.m_bindings[i])) return false;
    }
    return true;
}

}  // namespace korvane
