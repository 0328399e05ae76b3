#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/KVMixerState.h"
#include "model/KVMixerStateDelegate.h"
#include "model/VXTrackComment.h"
#include "model/VXTrackItem.h"
#include "platform/ValueReader.h"

namespace korvane {

// An arrangement: an ordered row of blocks with a name, an author, a master mix, bar comments
// and a saved/modified state. Edited on the main thread; the engine reads the block list and
// the length from its timing thread, so every change of the list takes the track's lock.
// Posts its changes to the default notification centre with itself as the object.
class VXTrack : public KVMixerStateDelegate {
  public:
    static constexpr int kTrackStateSaved = 0;
    static constexpr int kTrackStateModified = 1;
    // Length of the block a repaired empty track gets.
    static constexpr std::uint32_t kDefaultBeatCount = 8;

    // No blocks, no name or author, a default master mix, no comments, saved.
    VXTrack();
    // From a track dictionary; saved, nothing posted. Blocks without their own mix each get
    // their own mix built from "TrackMixer".
    explicit VXTrack(const Value& dictionary);
    // Blocks that outlive the track (held by the engine) stop pointing at it.
    ~VXTrack() override;
    VXTrack(const VXTrack&) = delete;
    VXTrack& operator=(const VXTrack&) = delete;

    // The track dictionary; writing the mixes stores the engine's metronome mute in them.
    Value asDictionary();

    // Sum of the blocks' lengths; 64 bits so absurd lengths cannot wrap. thread: any
    std::uint64_t beatsInTrack() const;

    // Puts a block at `atIndex` (an index past the end appends), makes this track its delegate,
    // gives it a default mix when it has none, marks the track modified and posts
    // "trackaddedlength". A null block is ignored.
    void insertTrackItem(std::shared_ptr<VXTrackItem> item, std::size_t atIndex);
    void addTrackItem(std::shared_ptr<VXTrackItem> item);
    // Refuses (false, nothing changes) when the track holds one block or none. Otherwise removes
    // the block if present, marks the track modified, posts "tracklengthchanged" and returns
    // true, even when the block was not in the track.
    bool removeTrackItem(const VXTrackItem& item);

    // Replaces the comment of a bar; empty or absent text removes it, but is added as it is
    // when the bar has no comment. Marks the track modified.
    void setComment(std::optional<std::string> comment, std::uint32_t barIndex);

    // A block's key, variation, type or length changed.
    void trackItemModified(VXTrackItem& item);
    // A mix whose delegate is this track changed.
    void mixerStateModified(KVMixerState& mixerState) override;

    // After reading a document: an empty track gets one 8-beat normal block, unmarked, unposted.
    void fix();

    // The neighbours of a block; nothing at either end or for a block not in the track.
    // thread: any
    std::shared_ptr<VXTrackItem> nextTrackItem(const VXTrackItem& item) const;
    std::shared_ptr<VXTrackItem> previousTrackItem(const VXTrackItem& item) const;

    // The block list as kept; for the main thread, which is the only one changing it.
    const std::vector<std::shared_ptr<VXTrackItem>>& trackItems() const;
    // Locked reads for other threads. thread: any
    std::size_t trackItemCount() const;
    std::shared_ptr<VXTrackItem> trackItemAtIndex(std::size_t index) const;
    std::optional<std::size_t> indexOfTrackItem(const VXTrackItem& item) const;
    // Replaces the list without notification; the blocks get this track as their delegate and
    // blocks left out stop pointing at it. Null entries are dropped.
    void setTrackItems(std::vector<std::shared_ptr<VXTrackItem>> items);

    const std::optional<std::string>& trackName() const { return m_trackName; }
    void setTrackName(std::optional<std::string> name) { m_trackName = std::move(name); }
    const std::optional<std::string>& trackAuthor() const { return m_trackAuthor; }
    void setTrackAuthor(std::optional<std::string> author) { m_trackAuthor = std::move(author); }

    // The master mix; never null. thread: any (the mix itself, not a replacement of it)
    KVMixerState& mixerState() { return *m_mixerState; }
    const KVMixerState& mixerState() const { return *m_mixerState; }
    // A null mix is ignored.
    void setMixerState(std::unique_ptr<KVMixerState> mixerState);

    const std::vector<VXTrackComment>& comments() const { return m_comments; }
    void setComments(std::vector<VXTrackComment> comments) { m_comments = std::move(comments); }

    int trackState() const { return m_trackState; }
    // Stores only; posts nothing.
    void setTrackState(int trackState) { m_trackState = trackState; }

  private:
    using ItemList = std::vector<std::shared_ptr<VXTrackItem>>;

    ItemList::const_iterator findItem(const VXTrackItem& item) const;
    void adopt(VXTrackItem& item);
    void release(VXTrackItem& item);
    void markModified();

    // Guards m_trackItems against the engine's reads; the blocks' numbers are atomic. Never held
    // while posting, so observers may read the track.
    mutable std::mutex m_itemsMutex;
    ItemList m_trackItems;
    std::optional<std::string> m_trackName;
    std::optional<std::string> m_trackAuthor;
    std::unique_ptr<KVMixerState> m_mixerState;
    std::vector<VXTrackComment> m_comments;
    int m_trackState = kTrackStateSaved;
};

}  // namespace korvane
