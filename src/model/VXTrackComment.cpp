#include "VXTrackComment.h"

#include <algorithm>
#include <limits>

namespace korvane {
namespace {
constexpr std::int64_t kMaxBarIndex = std::numeric_limits<std::int32_t>::max();
}  // namespace

VXTrackComment::VXTrackComment(std::optional<std::string> comment, std::uint32_t barIndex)
    : m_barIndex(barIndex), m_comment(std::move(comment)) {}

VXTrackComment::VXTrackComment(const Value& dictionary)
    : m_barIndex(static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(values::integer(dictionary, "BarIndex"), 0, kMaxBarIndex))),
      m_comment(values::text(dictionary, "CommentKey")) {}

Value VXTrackComment::asDictionary() const {
    Value dictionary = Value::object();
    if (m_comment) dictionary["CommentKey"] = *m_comment;
    // Written as a 32-bit integer; a bar past its range is kept at the largest one, not wrapped.
    dictionary["BarIndex"] =
        static_cast<std::int32_t>(std::min<std::int64_t>(m_barIndex, kMaxBarIndex));
    return dictionary;
}

}  // namespace korvane
