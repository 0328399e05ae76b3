#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ValueReader.h"

namespace korvane {

class VXTrack;

// The sane bounds a track document is held to when it is read. A document beyond a cap is
// refused; a value beyond its range is repaired and the repair is noted, so what plays is what
// `check` reports. The caps are far beyond any real song.
namespace trackbounds {

// Bytes a document may have; checked before it is parsed.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{16} << 20;  // 16 MiB
// Nesting of JSON arrays and objects; a document needs 4.
inline constexpr int kMaxNesting = 32;
inline constexpr std::size_t kMaxBlocks = 10000;
// Beats of the whole track after the repairs (about 14 hours at 120 BPM).
inline constexpr std::uint64_t kMaxTotalBeats = 100000;
// The longest standard block of any time signature (7/4) has 14 beats; a style's stems hold one.
inline constexpr std::uint32_t kLongestBlockBeats = 14;
// A spacer is queued as block-length silences: at most this many standard blocks of them.
inline constexpr std::uint32_t kMaxSpacerBlocks = 64;
// Any block, whatever the style: a block kept from another style (a style switch keeps block
// lengths) stays playable, an absurd one is shortened.
inline constexpr std::uint32_t kMaxBlockBeats = kLongestBlockBeats * kMaxSpacerBlocks;
// The tempo control's range, as a share of the style's tempo.
inline constexpr double kMinSpeed = 0.5;
inline constexpr double kMaxSpeed = 1.5;
inline constexpr double kDefaultSpeed = 1.0;
inline constexpr std::int64_t kKeyCount = 12;       // key codes 0 to 11
inline constexpr std::int64_t kVariationCount = 3;  // variations A, B, C
inline constexpr std::int64_t kBlockTypeCount = 6;  // normal, three fills, ending, spacer

// Why a document object is refused outright (too many blocks); nothing when it is within the
// caps that can be checked before the track is built. thread: any
std::optional<std::string> refusal(const Value& document);

// A copy of the document object with its blocks and mixes held to their ranges, numbering
// blocks and channels from 1 as the notes do, and one note per repair: an unknown block type,
// key or variation becomes 0, a level goes into 0..1 (one that is no number becomes 0.5), a
// 0-beat block is left out (it would take no time), a block longer than `kMaxBlockBeats` is
// shortened. thread: any
// `numbers` receives the document's number of each block kept, for later notes.
Value repaired(const Value& document, std::vector<std::string>& notes,
               std::vector<std::size_t>& numbers);

// Fits a read track to a style with `beatsPerBlock` beats per block: a spacer longer than the
// engine queues (`kMaxSpacerBlocks` blocks) is shortened; a standard block longer than its stems
// is kept (it ends in silence) with a note. Every entry point reads a document this way. The
// track stays saved and posts nothing. Gives a refusal when the track has more beats than the
// cap. thread: main
// `numbers` are the blocks' numbers in the document (their positions from 1 when shorter).
std::optional<std::string> fitToStyle(VXTrack& track, std::uint32_t beatsPerBlock,
                                      std::vector<std::string>& notes,
                                      const std::vector<std::size_t>& numbers = {});

// Gives a refusal when the track has more beats than the cap. thread: any
std::optional<std::string> beatsRefusal(const VXTrack& track);

// The speed the player takes for a written one (nothing when missing): an unusable number
// gives the recorded tempo, one outside the tempo control's range the nearest end. thread: any
double speed(std::optional<double> written);

}  // namespace trackbounds
}  // namespace korvane
