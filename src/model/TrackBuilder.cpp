/*
 * Splits a track into named sections, edits the sections in two parallel vectors and writes the
 * result back into the same track. createWith runs cut, which takes names from sectionNames, adds
 * a Start name when bar 0 has none and hands out blocks by bar boundaries; m_comments[i] names
 * m_sections[i]. Paste and delete change both vectors at the same index, and buildTrack then works
 * out each name's bar from the beats before it.
 */
#include "model/TrackBuilder.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <set>

#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

// True only for present text with some character other than a space; text made only of tabs still
// counts.
bool hasText(const VXTrackComment& comment) {
    const std::optional<std::string>& text = comment.comment();
    return text && std::any_of(text->begin(), text->end(), [](char c) { return c != ' '; });
}

}  // namespace

std::vector<VXTrackComment> TrackBuilder::sectionNames(const VXTrack& track) {
    std::vector<VXTrackComment> names;
    std::set<std::uint32_t> bars;
    for (const VXTrackComment& comment : track.comments()) {
        // The first qualifying comment seen for a bar wins; later ones on the same bar, and blank
        // ones, are skipped.
        if (bars.count(comment.barIndex()) > 0 || !hasText(comment)) continue;
        bars.insert(comment.barIndex());
        names.push_back(comment);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const VXTrackComment& a, const VXTrackComment& b) {
                         return a.barIndex() < b.barIndex();
                     });
    return names;
}

std::unique_ptr<TrackBuilder> TrackBuilder::createWith(std::shared_ptr<VXTrack> track,
                                                       std::uint32_t beatsPerBar,
                                                       std::ostream* log) {
    if (!track || beatsPerBar == 0) return nullptr;
    std::unique_ptr<TrackBuilder> builder(new TrackBuilder(std::move(track), beatsPerBar, log));
    builder->cut();
    if (builder->m_comments.size() != builder->m_sections.size()) return nullptr;
    return builder;
}

TrackBuilder::TrackBuilder(std::shared_ptr<VXTrack> track, std::uint32_t beatsPerBar,
                           std::ostream* log)
    : m_track(std::move(track)), m_beatsPerBar(beatsPerBar), m_log(log ? log : &std::clog) {}

void TrackBuilder::cut() {
    m_comments = sectionNames(*m_track);
    // Without a name at bar 0 the blocks before the first name would belong to no section, so a
    // Start name goes in front.
    if (m_comments.empty() || m_comments.front().barIndex() != 0) {
        m_comments.insert(m_comments.begin(), VXTrackComment(std::string(kStartName), 0));
    }

    // Blocks: a section takes every block that starts before the next name's bar, so a block
    // running over a boundary stays whole in the section it starts in.
    const std::vector<std::shared_ptr<VXTrackItem>>& items = m_track->trackItems();
    std::size_t next = 0;
    std::uint64_t position = 0;
    m_sections.assign(m_comments.size(), {});
    for (std::size_t j = 1; j < m_comments.size(); ++j) {
        const std::uint64_t boundary =
            static_cast<std::uint64_t>(m_comments[j].barIndex()) * m_beatsPerBar;
        // Example: at 4 beats per bar a name at bar 2 gives boundary 8; blocks of 6 and 4 beats
        // both join the section before it, since the second starts at beat 6, below 8, and
        // position ends at 10.
        while (next < items.size() && position < boundary) {
            position += items[next]->beatCount();
            m_sections[j - 1].push_back(items[next++]);
        }
    }
    while (next < items.size()) m_sections.back().push_back(items[next++]);

    // A name with no blocks (a bar past the end, or inside a long block) is no section.
    for (std::size_t i = m_sections.size(); i-- > 0;) {
        if (!m_sections[i].empty()) continue;
        m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
        m_comments.erase(m_comments.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::uint64_t TrackBuilder::beatsOf(const Section& section) {
    std::uint64_t beats = 0;
    for (const auto& item : section) beats += item->beatCount();
    return beats;
}

std::uint64_t TrackBuilder::totalBeats() const {
    std::uint64_t total = 0;
    for (const Section& section : m_sections) total += beatsOf(section);
    *m_log << "Track Builder Progress: " << total << " / " << beatLimit() << '\n';
    return total;
}

void TrackBuilder::copySection(std::size_t row) {
    if (row >= m_sections.size()) return;
    // Keeps the row's own block pointers, so changes made to those blocks later still show in what
    // pasteAt duplicates.
    m_copy.emplace(m_comments[row], m_sections[row]);
}

TrackBuilder::PasteResult TrackBuilder::pasteAt(std::size_t position) {
    if (!m_copy) return PasteResult::NothingCopied;
    position = std::min(position, m_sections.size());
    Section duplicate;
    duplicate.reserve(m_copy->second.size());
    for (const auto& item : m_copy->second) {
        // Through the dictionary form, so the paste shares nothing (not even a mix) with its
        // source.
        duplicate.push_back(std::make_shared<VXTrackItem>(item->asDictionary()));
    }
    // The duplicate counts toward the limit: at 4 beats per bar the limit is 1440, so a 40-beat
    // paste onto 1410 beats is refused.
    if (beatLimit() < totalBeats() + beatsOf(duplicate)) return PasteResult::LimitReached;
    const auto at = static_cast<std::ptrdiff_t>(position);
    m_sections.insert(m_sections.begin() + at, std::move(duplicate));
    m_comments.insert(m_comments.begin() + at, m_copy->first);
    return PasteResult::Pasted;
}

TrackBuilder::DeleteResult TrackBuilder::deleteSection(std::size_t row) {
    // Checked before the row, so a lone section reports LastSection even for a row out of range.
    if (m_sections.size() == 1) return DeleteResult::LastSection;
    if (row >= m_sections.size()) return DeleteResult::NoSuchRow;
    const auto at = static_cast<std::ptrdiff_t>(row);
    m_sections.erase(m_sections.begin() + at);
    m_comments.erase(m_comments.begin() + at);
    return DeleteResult::Deleted;
}

std::shared_ptr<VXTrack> TrackBuilder::buildTrack() {
    // Returns the track unchanged when neither it nor the builder holds any names.
    if (m_track->comments().empty() && m_comments.empty()) return m_track;
    std::uint64_t bar = 0;
    std::vector<std::shared_ptr<VXTrackItem>> items;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        m_comments[i].setBarIndex(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(bar, std::numeric_limits<std::uint32_t>::max())));
        // Whole bars only: a 10-beat section at 4 beats per bar moves the next name on by 2 bars
        // and drops the 2 leftover beats.
        bar += beatsOf(m_sections[i]) / m_beatsPerBar;
        items.insert(items.end(), m_sections[i].begin(), m_sections[i].end());
    }
    m_track->setComments(m_comments);
    m_track->setTrackItems(std::move(items));
    return m_track;
}

}  // namespace korvane
