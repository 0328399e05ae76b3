#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/midi/ControlAction.h"

namespace korvane {

// Which MIDI message from a foot switch or pad controller triggers which action. A note
// triggers on note-on with a velocity; a controller when its value rises to 64 or more (a
// sustain pedal pressed), not again until it has fallen below 64. Held in fixed storage, so
// the audio thread can match messages without allocating.
class ControlMap {
  public:
    static constexpr std::size_t kMaxBindings = 16;
    static constexpr int kAnyChannel = -1;

    struct Binding {
        enum class Kind : std::uint8_t { Note, Controller };
        Kind kind = Kind::Note;
        std::uint8_t number = 0;
        int channel = kAnyChannel;  // 0-15, or any
        ControlAction action = ControlAction::PlayPause;
        bool operator==(const Binding&) const = default;
    };

    // Sustain pedal (CC 64) plays and pauses; notes C4, D4, E4, F4 (60, 62, 64, 65) rewind,
    // go to the previous section, the next section, and tap the tempo.
    static ControlMap defaults();

    // Replaces a binding of the same message, or adds one; false when full. thread: owner
    bool bind(Binding binding);
    // Removes every binding of `action`. thread: owner
    void unbind(ControlAction action);
    void clear();
    // The bindings of `other`, keeping this map's pressed state of the controllers (a pedal
    // held while the mapping changes is not pressed again). thread: owner
    void takeBindings(const ControlMap& other) noexcept;
    std::size_t size() const { return m_count; }
    const Binding& binding(std::size_t index) const { return m_bindings[index]; }
    // The message bound to `action`, if any (the first one). thread: owner
    std::optional<Binding> bindingFor(ControlAction action) const;

    // The action a raw MIDI message triggers, if any. Keeps each controller's pressed state.
    // thread: audio (of the one port it serves)
    std::optional<ControlAction> match(const std::uint8_t* message, std::size_t size) noexcept;
    // The note or controller a raw MIDI message presses, on the channel it came on (the
    // action left as it is by default), if it presses one; keeps the pressed state as `match`
    // does. What MIDI learn takes. thread: audio (of the one port it serves)
    std::optional<Binding> press(const std::uint8_t* message, std::size_t size) noexcept;
    // The action bound to a press from `press`, if any. thread: owner
    std::optional<ControlAction> actionFor(const Binding& pressed) const noexcept;

    // "cc64=playpause note60=rewind ..." (channel 1-16 as "note60/10=..."); what settings
    // store. thread: any
    std::string text() const;
    // Reads `text`; nothing for text that is not a mapping. thread: any
    static std::optional<ControlMap> parse(std::string_view text);
    // "CC 64" or "Note 60" (with " ch 10" when bound to one channel). thread: any
    static std::string describe(const Binding& binding);

    bool operator==(const ControlMap& other) const;

  private:
    std::array<Binding, kMaxBindings> m_bindings{};
    std::size_t m_count = 0;
    std::array<bool, 16 * 128> m_pressed{};  // controller state per channel and number
};

}  // namespace korvane
