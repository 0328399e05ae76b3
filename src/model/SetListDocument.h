#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/SetList.h"
#include "model/TrackDocument.h"

namespace korvane {

// A set list document (.kvset): one JSON object with the set's "Name" and its "Songs", each
// {"Path", "Tempo", "CountIn", "End", "Program"}. Read leniently within bounds like a track
// document: a set beyond a cap is refused, a value out of range is repaired and noted, a song
// entry that names no document is left out and noted. thread: any
class SetListDocument {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;  // 1 MiB
    static constexpr int kMaxNesting = 8;
    // Whole BPM a song's tempo may be written as; each song's style narrows it when it loads.
    static constexpr std::int64_t kSlowestBpm = 20;
    static constexpr std::int64_t kFastestBpm = 999;

    // Reads the file; nothing, and the reason in `failure` when given, for a file that cannot be
    // read, is no UTF-8 text, no JSON object, or beyond the caps.
    static std::optional<SetListDocument> read(const std::filesystem::path& path,
                                               DocumentReadFailure* failure = nullptr);
    static std::optional<SetListDocument> parse(std::string_view text,
                                                DocumentReadFailure* failure = nullptr);

    // The document's JSON text for `set`.
    static std::string text(const SetList& set);
    // Writes the text so that a crash leaves the old file or the new one, never a torn one.
    static bool write(const std::filesystem::path& path, const SetList& set,
                      std::string* error = nullptr);

    const SetList& set() const { return m_set; }
    SetList takeSet() { return std::move(m_set); }
    // What reading repaired or left out, one line each; empty for a set as Korvane writes it.
    const std::vector<std::string>& notes() const { return m_notes; }

  private:
    SetListDocument() = default;

    SetList m_set;
    std::vector<std::string> m_notes;
};

}  // namespace korvane
