/*
 * Keeps a track's ordered block list, its bar comments and its master mix, and turns block and mix
 * changes into a modified state and notifications. Blocks join the track through adopt, which
 * makes the track their delegate and gives them a mix. They leave through release, which clears
 * only pointers still aimed at this track. List changes take m_itemsMutex, and markModified and
 * every post run after the lock is dropped. markModified posts only on the move from saved to
 * modified, so a run of edits posts once.
 */
#include "VXTrack.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "model/NotificationNames.h"
#include "model/TimeSignature.h"
#include "model/VXBlockTypeMapper.h"
#include "platform/NotificationCenter.h"

namespace korvane {

// A repaired empty track gets one standard block of the default signature.
static_assert(VXTrack::kDefaultBeatCount == timesignature::kDefaultBeatsPerBlock);

VXTrack::VXTrack() : m_mixerState(std::make_unique<KVMixerState>()) {}

// Each block without its own mix gets a separate KVMixerState built from the same array. Later
// block-level edits therefore touch neither the master mix nor other blocks.
VXTrack::VXTrack(const Value& dictionary)
    : m_trackName(values::text(dictionary, "TrackName")),
      m_trackAuthor(values::text(dictionary, "TrackAuthor")) {
    // A missing "TrackMixer" reads as an empty array, which gives six default channels.
    const Value& trackMixerArray = values::array(dictionary, "TrackMixer");
    for (const Value& itemDictionary : values::array(dictionary, "TrackItems")) {
        auto item = std::make_shared<VXTrackItem>(itemDictionary);
        item->setDelegate(this);
        if (item->blockMixerState() == nullptr)
            item->setBlockMixerState(std::make_unique<KVMixerState>(trackMixerArray));
        m_trackItems.push_back(std::move(item));
    }
    m_mixerState = std::make_unique<KVMixerState>(trackMixerArray);
    for (const Value& commentDictionary : values::array(dictionary, "TrackComments"))
        m_comments.emplace_back(commentDictionary);
}

// Clearing these pointers keeps blocks still held elsewhere, such as by the engine, from calling
// back into a destroyed track.
VXTrack::~VXTrack() {
    for (const auto& item : m_trackItems) release(*item);
    if (m_mixerState->delegate() == this) m_mixerState->setDelegate(nullptr);
}

// Blocks and comments are always written, as empty arrays when there are none; name and author are
// left out when absent.
Value VXTrack::asDictionary() {
    Value items = Value::array();
    for (const auto& item : m_trackItems) items.push_back(item->asDictionary());
    Value comments = Value::array();
    for (const VXTrackComment& comment : m_comments) comments.push_back(comment.asDictionary());

    Value dictionary = Value::object();
    dictionary["TrackItems"] = std::move(items);
    if (m_trackName) dictionary["TrackName"] = *m_trackName;
    if (m_trackAuthor) dictionary["TrackAuthor"] = *m_trackAuthor;
    dictionary["TrackComments"] = std::move(comments);
    dictionary["TrackMixer"] = m_mixerState->asArray();
    return dictionary;
}

// For blocks of 8, 8 and 16 beats this returns 32.
std::uint64_t VXTrack::beatsInTrack() const {
    std::lock_guard lock(m_itemsMutex);
    std::uint64_t beats = 0;
    for (const auto& item : m_trackItems) beats += item->beatCount();
    return beats;
}

void VXTrack::insertTrackItem(std::shared_ptr<VXTrackItem> item, std::size_t atIndex) {
    if (!item) return;
    // The block is adopted before the lock is taken, so it already points at this track when the
    // engine can first see it in the list.
    adopt(*item);
    {
        std::lock_guard lock(m_itemsMutex);
        // Clamping makes any index past the end an append: with three blocks, an atIndex of 10
        // inserts at 3.
        const std::size_t index = std::min(atIndex, m_trackItems.size());
        m_trackItems.insert(m_trackItems.begin() + static_cast<std::ptrdiff_t>(index),
                            std::move(item));
    }
    // The lock was released above, so observers of the post can call the locked readers without
    // blocking on the mutex.
    markModified();
    NotificationCenter::defaultCenter().post(kTrackAddedLengthNotification, this);
}

void VXTrack::addTrackItem(std::shared_ptr<VXTrackItem> item) {
    insertTrackItem(std::move(item), m_trackItems.size());
}

bool VXTrack::removeTrackItem(const VXTrackItem& item) {
    std::shared_ptr<VXTrackItem> removed;
    {
        std::lock_guard lock(m_itemsMutex);
        // Keeps a track with a single block from being emptied by removal.
        if (m_trackItems.size() <= 1) return false;
        if (auto it = findItem(item); it != m_trackItems.end()) {
            removed = *it;
            m_trackItems.erase(it);
        }
    }
    // The same block may sit in the track twice; it still belongs to the track then.
    if (removed && findItem(*removed) == m_trackItems.end()) release(*removed);
    markModified();
    NotificationCenter::defaultCenter().post(kTrackLengthChangedNotification, this);
    return true;
}

// Finds the first comment on the bar. With no comment there, a new one is added even when the text
// is empty. Otherwise, non-empty text replaces the comment, and empty or absent text erases it.
void VXTrack::setComment(std::optional<std::string> comment, std::uint32_t barIndex) {
    auto it =
        std::find_if(m_comments.begin(), m_comments.end(),
                     [barIndex](const VXTrackComment& c) { return c.barIndex() == barIndex; });
    if (it == m_comments.end()) {
        m_comments.emplace_back(std::move(comment), barIndex);
    } else if (comment && !comment->empty()) {
        it->setComment(std::move(comment));
    } else {
        m_comments.erase(it);
    }
    markModified();
}

void VXTrack::trackItemModified(VXTrackItem& /*item*/) {
    markModified();
    // Any changed number is treated as a possible length change, so listeners recompute lengths
    // even after a key edit.
    NotificationCenter::defaultCenter().post(kTrackLengthChangedNotification, this);
}

// A mix change marks the track only; the length is unaffected, so nothing else is posted.
void VXTrack::mixerStateModified(KVMixerState& /*mixerState*/) { markModified(); }

void VXTrack::fix() {
    if (!m_trackItems.empty()) return;
    // Built as key 0, variation 0, a normal block of kDefaultBeatCount beats. Unlike
    // insertTrackItem, it neither marks the track nor posts.
    auto item = std::make_shared<VXTrackItem>(0, 0, kBlockTypeNormal, kDefaultBeatCount);
    adopt(*item);
    std::lock_guard lock(m_itemsMutex);
    m_trackItems.push_back(std::move(item));
}

std::shared_ptr<VXTrackItem> VXTrack::nextTrackItem(const VXTrackItem& item) const {
    std::lock_guard lock(m_itemsMutex);
    // findItem matches the first occurrence, so for a block present twice the neighbours are those
    // of its first position.
    auto it = findItem(item);
    if (it == m_trackItems.end() || std::next(it) == m_trackItems.end()) return nullptr;
    return *std::next(it);
}

std::shared_ptr<VXTrackItem> VXTrack::previousTrackItem(const VXTrackItem& item) const {
    std::lock_guard lock(m_itemsMutex);
    auto it = findItem(item);
    if (it == m_trackItems.end() || it == m_trackItems.begin()) return nullptr;
    return *std::prev(it);
}

const std::vector<std::shared_ptr<VXTrackItem>>& VXTrack::trackItems() const {
    return m_trackItems;
}

std::size_t VXTrack::trackItemCount() const {
    std::lock_guard lock(m_itemsMutex);
    return m_trackItems.size();
}

std::shared_ptr<VXTrackItem> VXTrack::trackItemAtIndex(std::size_t index) const {
    std::lock_guard lock(m_itemsMutex);
    // Returns a shared pointer, so the block stays alive for the caller even if it is removed from
    // the list afterwards.
    return index < m_trackItems.size() ? m_trackItems[index] : nullptr;
}

std::optional<std::size_t> VXTrack::indexOfTrackItem(const VXTrackItem& item) const {
    std::lock_guard lock(m_itemsMutex);
    auto it = findItem(item);
    if (it == m_trackItems.end()) return std::nullopt;
    return static_cast<std::size_t>(it - m_trackItems.begin());
}

void VXTrack::setTrackItems(std::vector<std::shared_ptr<VXTrackItem>> items) {
    // Null entries are dropped before adoption, because adopt dereferences every block.
    std::erase(items, nullptr);
    for (const auto& item : items) adopt(*item);
    ItemList old;
    {
        std::lock_guard lock(m_itemsMutex);
        old = std::exchange(m_trackItems, std::move(items));
    }
    // A block kept in the new list stays adopted; only blocks left out are released, and this runs
    // after the lock.
    for (const auto& item : old)
        if (findItem(*item) == m_trackItems.end()) release(*item);
}

void VXTrack::setMixerState(std::unique_ptr<KVMixerState> mixerState) {
    if (!mixerState) return;
    // Only the outgoing mix is detached, and only if it still reports this track as its delegate;
    // the new mix is stored as given.
    if (m_mixerState->delegate() == this) m_mixerState->setDelegate(nullptr);
    m_mixerState = std::move(mixerState);
}

VXTrack::ItemList::const_iterator VXTrack::findItem(const VXTrackItem& item) const {
    return std::find_if(m_trackItems.begin(), m_trackItems.end(),
                        [&item](const auto& candidate) { return candidate.get() == &item; });
}

void VXTrack::adopt(VXTrackItem& item) {
    item.setDelegate(this);
    if (item.blockMixerState() == nullptr)
        item.setBlockMixerState(std::make_unique<KVMixerState>(m_clickChannel));
}

void VXTrack::release(VXTrackItem& item) {
    // Each pointer is cleared only when it still names this track, so a block adopted by another
    // track keeps its new delegate.
    if (item.delegate() == this) item.setDelegate(nullptr);
    KVMixerState* mix = item.blockMixerState();
    if (mix != nullptr && mix->delegate() == this) mix->setDelegate(nullptr);
}

void VXTrack::markModified() {
    // Only the first edit after a save posts. Two edits in a row post once, until setTrackState
    // stores saved again.
    if (m_trackState != kTrackStateSaved) return;
    m_trackState = kTrackStateModified;
    NotificationCenter::defaultCenter().post(kTrackModifiedNotification, this);
}

}  // namespace korvane
