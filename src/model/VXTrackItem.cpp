/*
 * Stores a block's four numbers in relaxed atomics so the engine can read them off the main
 * thread. It reads and writes the block dictionary and reports every setter call to the owning
 * track through notifyDelegate. The block's mix is optional and owned here; the track supplies one
 * when the block has none.
 */
#include "VXTrackItem.h"

#include <algorithm>
#include <limits>

#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"

namespace korvane {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Saturates a 64-bit dictionary number into 32 bits: 3000000000 reads as 2147483647, and
// -3000000000 as -2147483648.
std::int32_t readInt32(const Value& dictionary, std::string_view key) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        values::integer(dictionary, key), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

VXTrackItem::VXTrackItem(std::int32_t key, std::int32_t keyVariation, std::int32_t blockType,
                         std::uint32_t beatCount)
    : m_key(key), m_keyVariation(keyVariation), m_blockType(blockType), m_beatCount(beatCount) {}

VXTrackItem::VXTrackItem(const Value& dictionary)
    : m_key(readInt32(dictionary, "Key")),
      m_keyVariation(readInt32(dictionary, "KeyVariation")),
      m_blockType(readInt32(dictionary, "BlockType")),
      // A negative length would become some four billion beats if taken as unsigned.
      m_beatCount(static_cast<std::uint32_t>(std::max(readInt32(dictionary, "BeatCount"), 0))) {
    // A key present with a non-array value is ignored, which leaves the block without a mix for
    // its track to fill in.
    if (const auto it = dictionary.find("BlockMixerState");
        it != dictionary.end() && it->is_array())
        m_blockMixerState = std::make_unique<KVMixerState>(*it);
}

// Leaves the delegate unset, so the copy reports changes to no track until one adopts it.
std::shared_ptr<VXTrackItem> VXTrackItem::copy() const {
    auto result = std::make_shared<VXTrackItem>(key(), keyVariation(), blockType(), beatCount());
    if (m_blockMixerState) result->m_blockMixerState = m_blockMixerState->copy();
    return result;
}

Value VXTrackItem::asDictionary() {
    Value dictionary{{"Key", key()},
                     {"KeyVariation", keyVariation()},
                     {"BlockType", blockType()},
                     {"BeatCount", beatCount()}};
    if (m_blockMixerState) dictionary["BlockMixerState"] = m_blockMixerState->asArray();
    return dictionary;
}

std::int32_t VXTrackItem::key() const { return m_key.load(kRelaxed); }
std::int32_t VXTrackItem::keyVariation() const { return m_keyVariation.load(kRelaxed); }
std::int32_t VXTrackItem::blockType() const { return m_blockType.load(kRelaxed); }
std::uint32_t VXTrackItem::beatCount() const { return m_beatCount.load(kRelaxed); }

// Notifies even when the value is unchanged; the track then marks itself modified and posts a
// length change.
void VXTrackItem::setKey(std::int32_t key) {
    m_key.store(key, kRelaxed);
    notifyDelegate();
}

void VXTrackItem::setKeyVariation(std::int32_t keyVariation) {
    m_keyVariation.store(keyVariation, kRelaxed);
    notifyDelegate();
}

void VXTrackItem::setBlockType(std::int32_t blockType) {
    m_blockType.store(blockType, kRelaxed);
    notifyDelegate();
}

void VXTrackItem::setBeatCount(std::uint32_t beatCount) {
    m_beatCount.store(beatCount, kRelaxed);
    notifyDelegate();
}

void VXTrackItem::setBlockMixerState(std::unique_ptr<KVMixerState> mixerState) {
    m_blockMixerState = std::move(mixerState);
}

// Variation 0 gives "A"; 5 or -1 give an empty string.
std::string VXTrackItem::trackItemDescription() const {
    switch (keyVariation()) {
        case 0:
            return "A";
        case 1:
            return "B";
        case 2:
            return "C";
        default:
            return {};
    }
}

std::optional<std::string> VXTrackItem::blockTypeDescription() const {
    return VXBlockTypeMapper::blockTypeToStringForChordBlock(blockType());
}

// A block outside any track, or one its track has released, notifies nobody.
void VXTrackItem::notifyDelegate() {
    if (m_delegate != nullptr) m_delegate->trackItemModified(*this);
}

}  // namespace korvane
