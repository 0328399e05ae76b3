#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ValueReader.h"

namespace korvane {

// A note the musician attached to one bar of a track; the track builder names sections by them.
class VXTrackComment {
  public:
    VXTrackComment() = default;
    VXTrackComment(std::optional<std::string> comment, std::uint32_t barIndex);
    // From a comment dictionary: "CommentKey" and "BarIndex" (negative reads as 0, beyond the
    // 32-bit range as its largest value).
    explicit VXTrackComment(const Value& dictionary);

    // "CommentKey" when there is text, and "BarIndex" as a 32-bit integer.
    Value asDictionary() const;

    std::uint32_t barIndex() const { return m_barIndex; }
    void setBarIndex(std::uint32_t barIndex) { m_barIndex = barIndex; }
    const std::optional<std::string>& comment() const { return m_comment; }
    void setComment(std::optional<std::string> comment) { m_comment = std::move(comment); }

  private:
    std::uint32_t m_barIndex = 0;
    std::optional<std::string> m_comment;
};

}  // namespace korvane
