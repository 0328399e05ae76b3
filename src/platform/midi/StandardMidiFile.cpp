/*
 * Writes and reads Standard MIDI Files that carry tempo maps. The Event builders make meta events,
 * and bytes() lays the tracks out as an MThd header and MTrk chunks with variable-length delta
 * times. parse() walks the chunks with Reader and readTrack back into absolute-tick events,
 * reading only formats 0 and 1 with ticks-per-quarter timing and dropping system exclusive events.
 * tempoOf and timeSignatureOf decode the data that the tempo and time signature builders write.
 */
#include "platform/midi/StandardMidiFile.h"

#include <algorithm>

namespace korvane {
namespace {

// Delta times and lengths: seven bits a byte, most significant first, at most four bytes.
constexpr std::uint32_t kLargestQuantity = 0x0fffffff;

void putQuantity(std::string& out, std::uint32_t value) {
    // Larger values are held at the four-byte limit, so the output never takes more than four
    // bytes.
    value = std::min(value, kLargestQuantity);
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<char>(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

void putBig(std::string& out, std::uint32_t value, int bytes) {
    // Big-endian, so putBig(out, 6, 4) writes 00 00 00 06.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

class Reader {
  public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    // peek and byte make no check of their own; every caller asks left first, which keeps m_at at
    // or before the end so this subtraction cannot wrap.
    bool left(std::size_t count) const { return m_bytes.size() - m_at >= count; }
    std::size_t at() const { return m_at; }
    std::optional<std::uint32_t> big(int count) {
        if (!left(static_cast<std::size_t>(count))) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | byte();
        return value;
    }
    // A fourth byte that still carries the continuation bit makes the quantity unreadable instead
    // of reading on.
    std::optional<std::uint32_t> quantity() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!left(1)) return std::nullopt;
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7fu);
            if ((b & 0x80) == 0) return value;
        }
        return std::nullopt;
    }
    std::optional<std::string_view> take(std::size_t count) {
        if (!left(count)) return std::nullopt;
        const std::string_view part = m_bytes.substr(m_at, count);
        m_at += count;
        return part;
    }
    std::uint8_t peek() const { return static_cast<std::uint8_t>(m_bytes[m_at]); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(m_bytes[m_at++]); }

  private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Data bytes after a channel status byte.
int dataBytesOf(std::uint8_t status) {
    const std::uint8_t kind = status & 0xf0;
    // Program change and channel pressure carry one data byte; the other channel kinds carry two.
    return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
}

std::optional<StandardMidiFile::Track> readTrack(std::string_view chunk, std::string& why) {
    Reader in(chunk);
    StandardMidiFile::Track track;
    std::int64_t tick = 0;
    // The running status: 0 until a status byte has been seen, so a track opening with a data byte
    // fails.
    std::uint8_t running = 0;
    while (in.left(1)) {
        const auto delta = in.quantity();
        // The comma expression sets the reason and then returns nothing.
        if (!delta || !in.left(1)) return why = "an event is cut short", std::nullopt;
        tick += *delta;
        StandardMidiFile::Event event;
        event.tick = tick;
        std::uint8_t status = in.peek();
        if (status == 0xff) {
            in.byte();
            if (!in.left(1)) return why = "a meta event is cut short", std::nullopt;
            event.meta = in.byte();
            const auto length = in.quantity();
            const auto data = length ? in.take(*length) : std::nullopt;
            if (!data) return why = "a meta event is cut short", std::nullopt;
            event.data = std::string(*data);
            const bool end = event.meta == StandardMidiFile::kEndOfTrack;
            track.events.push_back(std::move(event));
            // Reading stops at the end-of-track event; any bytes after it are ignored.
            if (end) break;
            continue;
        }
        if (status == 0xf0 || status == 0xf7) {
            in.byte();
            const auto length = in.quantity();
            if (!length || !in.take(*length))
                return why = "a system event is cut short", std::nullopt;
            continue;  // system exclusive: not part of a tempo map
        }
        // A byte with the top bit set becomes the new running status; otherwise peek left the byte
        // in place and it is the first data byte under the previous status.
        if (status & 0x80) {
            running = in.byte();
        } else if (running == 0) {
            return why = "a data byte without a status byte", std::nullopt;
        }
        event.status = running;
        const auto data = in.take(static_cast<std::size_t>(dataBytesOf(running)));
        if (!data) return why = "a channel message is cut short", std::nullopt;
        event.data = std::string(*data);
        track.events.push_back(std::move(event));
    }
    return track;
}

}  // namespace

StandardMidiFile::Event StandardMidiFile::tempo(std::int64_t tick,
                                                std::uint32_t microsecondsPerQuarter) {
    // Held to 1..0xffffff so the value fits the three data bytes and is never zero.
    const std::uint32_t value = std::clamp<std::uint32_t>(microsecondsPerQuarter, 1, 0xffffff);
    std::string data;
    putBig(data, value, 3);
    return Event{tick, 0xff, kTempo, data};
}

StandardMidiFile::Event StandardMidiFile::timeSignature(std::int64_t tick, int numerator,
                                                        int denominator) {
    int power = 0;
    while ((1 << power) < denominator && power < 7) ++power;
    std::string data;
    data.push_back(static_cast<char>(std::clamp(numerator, 1, 255)));
    data.push_back(static_cast<char>(power));
    // A metronome click per quarter note (24 MIDI clocks), eight 32nd notes to a quarter.
    data.push_back(static_cast<char>(24));
    data.push_back(static_cast<char>(8));
    return Event{tick, 0xff, kTimeSignature, data};
}

StandardMidiFile::Event StandardMidiFile::marker(std::int64_t tick, std::string_view text) {
    return Event{tick, 0xff, kMarker, std::string(text)};
}

StandardMidiFile::Event StandardMidiFile::trackName(std::string_view text) {
    return Event{0, 0xff, kTrackName, std::string(text)};
}

std::string StandardMidiFile::bytes() const {
    std::string out = "MThd";
    putBig(out, 6, 4);
    // Always format 1, whatever the number of tracks.
    putBig(out, 1, 2);
    putBig(out, static_cast<std::uint32_t>(tracks.size()), 2);
    // The division is kept to 1..0x7fff, since a set top bit would mean SMPTE timing.
    putBig(out, static_cast<std::uint32_t>(std::clamp(ticksPerQuarter, 1, 0x7fff)), 2);
    for (const Track& track : tracks) {
        std::string body;
        std::int64_t last = 0;
        bool ended = false;
        std::vector<Event> events = track.events;
        // A stable sort keeps events of the same tick in the order they were added.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.tick < b.tick; });
        for (const Event& event : events) {
            if (ended) break;
            // Deltas are measured from the previous event and never go negative: ticks 0, 480 and
            // 960 give deltas 0, 480 and 480.
            const std::int64_t tick = std::max(event.tick, last);
            putQuantity(body, static_cast<std::uint32_t>(
                                  std::min<std::int64_t>(tick - last, kLargestQuantity)));
            last = tick;
            // The status byte is written for every event; no running status is used on output.
            body.push_back(static_cast<char>(event.status));
            if (event.status == 0xff) {
                body.push_back(static_cast<char>(event.meta));
                putQuantity(body, static_cast<std::uint32_t>(event.data.size()));
                // After an end-of-track event, the rest of the track's events are left out.
                ended = event.meta == kEndOfTrack;
            }
            body += event.data;
        }
        // An end-of-track event is added when none was given: delta 0, meta 0x2f, length 0.
        if (!ended) body += std::string("\x00\xff\x2f\x00", 4);
        out += "MTrk";
        putBig(out, static_cast<std::uint32_t>(body.size()), 4);
        out += body;
    }
    return out;
}

std::optional<StandardMidiFile> StandardMidiFile::parse(std::string_view bytes, std::string* why) {
    std::string reason;
    const auto fail = [&](const std::string& text) -> std::optional<StandardMidiFile> {
        if (why) *why = text;
        return std::nullopt;
    };
    Reader in(bytes);
    const auto tag = in.take(4);
    const auto headerLength = in.big(4);
    if (!tag || *tag != "MThd" || !headerLength || *headerLength < 6)
        return fail("not a Standard MIDI File");
    const auto format = in.big(2);
    const auto trackCount = in.big(2);
    const auto division = in.big(2);
    // Header bytes beyond the six that are read are skipped.
    if (!format || !trackCount || !division || !in.take(*headerLength - 6))
        return fail("the header is cut short");
    if (*format > 1) return fail("format " + std::to_string(*format) + " is not read");
    // The top bit of the division marks SMPTE timing.
    if (*division & 0x8000) return fail("time in SMPTE frames is not read");
    StandardMidiFile file;
    file.ticksPerQuarter = static_cast<int>(*division);
    for (std::uint32_t n = 0; n < *trackCount; ++n) {
        const auto chunkTag = in.take(4);
        const auto length = in.big(4);
        const auto chunk = length ? in.take(*length) : std::nullopt;
        if (!chunkTag || !chunk) return fail("track " + std::to_string(n + 1) + " is cut short");
        // A skipped chunk still counts toward the header's track count.
        if (*chunkTag != "MTrk") continue;  // unknown chunks are skipped, as the format asks
        auto track = readTrack(*chunk, reason);
        if (!track) return fail("track " + std::to_string(n + 1) + ": " + reason);
        file.tracks.push_back(std::move(*track));
    }
    return file;
}

std::optional<std::uint32_t> StandardMidiFile::tempoOf(const Event& event) {
    if (event.status != 0xff || event.meta != kTempo || event.data.size() != 3) return std::nullopt;
    std::uint32_t value = 0;
    // The three data bytes are read big-endian as microseconds per quarter note.
    for (const char c : event.data) value = (value << 8) | static_cast<std::uint8_t>(c);
    return value;
}

std::optional<std::pair<int, int>> StandardMidiFile::timeSignatureOf(const Event& event) {
    if (event.status != 0xff || event.meta != kTimeSignature || event.data.size() < 2)
        return std::nullopt;
    // The stored power gives the denominator, capped at 7, so the largest is 128.
    return std::pair<int, int>{static_cast<std::uint8_t>(event.data[0]),
                               1 << std::min<int>(static_cast<std::uint8_t>(event.data[1]), 7)};
}

}  // namespace korvane
