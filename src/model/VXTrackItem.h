#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/KVMixerState.h"
#include "platform/ValueReader.h"

namespace korvane {

class VXTrack;

// One block of an arrangement: a groove variation, a block type, a key code and a length in
// beats, with its own mix for block-level mixing. Shared between its track and the engine's
// scheduled blocks; the engine reads the four numbers off the main thread, so they are atomic.
class VXTrackItem {
  public:
    VXTrackItem() = default;
    VXTrackItem(std::int32_t key, std::int32_t keyVariation, std::int32_t blockType,
                std::uint32_t beatCount);
    // From a block dictionary. Numbers are read as 32-bit integers (saturating); a negative
    // "BeatCount" reads as 0. The mixer state is built only when "BlockMixerState" holds an array.
    explicit VXTrackItem(const Value& dictionary);
    VXTrackItem(const VXTrackItem&) = delete;
    VXTrackItem& operator=(const VXTrackItem&) = delete;

    // Same numbers, a separate copy of the mixer state, no delegate.
    std::shared_ptr<VXTrackItem> copy() const;

    // The block dictionary.
    Value asDictionary();

    std::int32_t key() const;           // thread: any
    std::int32_t keyVariation() const;  // thread: any
    std::int32_t blockType() const;     // thread: any
    std::uint32_t beatCount() const;    // thread: any

    // Store the value, then tell the track (when in one). thread: main
    void setKey(std::int32_t key);
    void setKeyVariation(std::int32_t keyVariation);
    void setBlockType(std::int32_t blockType);
    void setBeatCount(std::uint32_t beatCount);

    KVMixerState* blockMixerState() { return m_blockMixerState.get(); }
    const KVMixerState* blockMixerState() const { return m_blockMixerState.get(); }
    // Stores only. thread: main
    void setBlockMixerState(std::unique_ptr<KVMixerState> mixerState);

    // The track holding this block; it clears this when the block leaves it or it ends.
    VXTrack* delegate() const { return m_delegate; }
    void setDelegate(VXTrack* delegate) { m_delegate = delegate; }

    // "A", "B" or "C" for variations 0, 1, 2; empty otherwise.
    std::string trackItemDescription() const;
    // The block type's short name, or nothing.
    std::optional<std::string> blockTypeDescription() const;

  private:
    void notifyDelegate();

    // Relaxed: each number stands alone; the track's lock orders list changes.
    std::atomic<std::int32_t> m_key{0};
    std::atomic<std::int32_t> m_keyVariation{0};
    std::atomic<std::int32_t> m_blockType{0};
    std::atomic<std::uint32_t> m_beatCount{0};
    VXTrack* m_delegate = nullptr;  // not owned
    std::unique_ptr<KVMixerState> m_blockMixerState;
};

}  // namespace korvane
