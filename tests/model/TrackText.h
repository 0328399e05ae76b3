#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane::modeltest {

// Tracks written as text for the test tables: "0:8 1:4 5:2" is a normal block of 8 beats,
// fill A of 4 beats and a spacer of 2 beats (type:beats, key taken from the position).
inline std::shared_ptr<VXTrack> trackFromText(const std::string& text) {
    auto track = std::make_shared<VXTrack>();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    int key = 0;
    std::istringstream blocks(text);
    std::string block;
    while (blocks >> block) {
        const std::size_t colon = block.find(':');
        const auto type = static_cast<std::int32_t>(std::stoi(block.substr(0, colon)));
        const auto beats = static_cast<std::uint32_t>(std::stoul(block.substr(colon + 1)));
        items.push_back(std::make_shared<VXTrackItem>(key++ % 3, 0, type, beats));
    }
    track->setTrackItems(std::move(items));
    return track;
}

inline std::string textOfTrack(const VXTrack& track) {
    std::string text;
    for (const auto& item : track.trackItems()) {
        if (!text.empty()) text += ' ';
        text += std::to_string(item->blockType()) + ':' + std::to_string(item->beatCount());
    }
    return text;
}

}  // namespace korvane::modeltest
