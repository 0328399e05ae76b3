/*
 * Stress test in which an engine-like thread keeps reading a VXTrack while the test thread adds,
 * inserts, removes and edits its blocks 3000 times. On each pass the reader checks the length, the
 * file index of each block and the mixer levels. The editor keeps a running tally of beats, and
 * after the join the track's length must equal it. Every length the reader saw must lie between 1
 * and the largest length the caps allow.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"

namespace korvane {
namespace {

// With at most 12 blocks of at most 16 beats each, no length can exceed 12 × 16 = 192 beats.
constexpr std::uint32_t kMaxBlocks = 12;
constexpr std::uint32_t kMaxBeats = 16;

// The engine's timing thread asks for the length and walks the blocks while the main thread
// edits the track.
TEST(VXTrackThreads, EngineReadsWhileTheMainThreadEdits) {
    VXTrack track;
    // Four 8-beat blocks give a 32-beat track, so the reader starts on a non-empty track.
    for (int i = 0; i < 4; ++i)
        track.addTrackItem(std::make_shared<VXTrackItem>(0, 0, kBlockTypeNormal, 8));

    // The main thread waits on started before editing, so its edits overlap the reader's passes.
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    // Only the engine thread writes these, and they are read only after the join.
    std::uint64_t smallest = UINT64_MAX, largest = 0;
    std::thread engine([&] {
        started = true;
        while (!stop) {
            const std::uint64_t beats = track.beatsInTrack();
            smallest = std::min(smallest, beats);
            largest = std::max(largest, beats);
            auto block = track.trackItemAtIndex(0);
            while (block) {
                // Fill blocks map to a file by block type and beat count, other blocks by key and
                // beat count, and any index below 1 fails.
                const int fileIndex =
                    VXBlockTypeMapper::blockTypeIsFill(block->blockType())
                        ? VXBlockTypeMapper::fileIndexForBlockType(block->blockType(),
                                                                   block->beatCount())
                        : VXBlockTypeMapper::fileIndexForKeyType(block->key(), block->beatCount());
                EXPECT_GE(fileIndex, 1);
                if (const KVMixerState* mix = block->blockMixerState()) {
                    EXPECT_LE(mix->levelForChannel(block->keyVariation()), 1.0);
                }
                // The walk steps forward until nextTrackItem returns empty, so it covers whatever
                // blocks the track holds as it goes.
                block = track.nextTrackItem(*block);
            }
            EXPECT_GE(track.trackItemCount(), 1u);
            static_cast<void>(track.mixerState().soloForChannel(5));  // raced by the main thread
        }
    });
    while (!started) std::this_thread::yield();

    // The tally starts at 32 from the four initial blocks and follows every change in beats.
    std::uint64_t expected = track.beatsInTrack();
    for (std::uint32_t step = 0; step < 3000; ++step) {
        // Beat counts cycle through 1 to 16; for example, step 17 gives 1 + 17 % 16 = 2.
        const std::uint32_t beats = 1 + step % kMaxBeats;
        const auto& items = track.trackItems();
        // Below the cap, two steps in three add a block: even steps append a normal block and odd
        // steps insert a FillB block at step % size. The third step, or any step at the cap,
        // removes a block instead.
        if (items.size() < kMaxBlocks && step % 3 != 2) {
            if (step % 2 == 0)
                track.addTrackItem(std::make_shared<VXTrackItem>(1, 1, kBlockTypeNormal, beats));
            else
                track.insertTrackItem(std::make_shared<VXTrackItem>(2, 2, kBlockTypeFillB, beats),
                                      step % items.size());
            expected += beats;
        } else {
            auto victim = items[step % items.size()];
            // The tally drops only when removeTrackItem reports success.
            if (track.removeTrackItem(*victim)) expected -= victim->beatCount();
        }
        // The block chosen by step is resized and the tally moves by the difference; for example,
        // going from 8 beats to 3 subtracts 8 and adds 3.
        VXTrackItem& changed = *track.trackItems()[step % track.trackItems().size()];
        expected -= changed.beatCount();
        changed.setBeatCount(beats);
        expected += beats;
        changed.setBlockType(static_cast<int>(step % 6));
        changed.setKeyVariation(static_cast<int>(step % 3));
        changed.blockMixerState()->setLevel(0.5, static_cast<int>(step % 3));
        track.mixerState().setSolo(step % 2 == 0, 5);
    }
    stop = true;
    engine.join();

    // Every edit has finished, so the length must match the tally exactly.
    EXPECT_EQ(track.beatsInTrack(), expected);
    EXPECT_GE(smallest, 1u);
    EXPECT_LE(largest, std::uint64_t{kMaxBlocks} * kMaxBeats);
}

}  // namespace
}  // namespace korvane
