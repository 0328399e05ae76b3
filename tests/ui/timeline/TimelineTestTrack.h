#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane::test {

// Tracks written as text for the test tables: "0:8 1:4 5:2" is a normal block of 8 beats,
// fill A of 4 beats and a spacer of 2 beats (type:beats, key taken from the position).
inline std::shared_ptr<VXTrack> trackFromText(const QString& text) {
    auto track = std::make_shared<VXTrack>();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    int key = 0;
    for (const QString& block : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = block.split(':');
        items.push_back(
            std::make_shared<VXTrackItem>(key++ % 3, 0, parts[0].toInt(), parts[1].toUInt()));
    }
    track->setTrackItems(std::move(items));
    return track;
}

inline QString textOfTrack(const VXTrack& track) {
    QStringList blocks;
    for (const auto& item : track.trackItems())
        blocks << QStringLiteral("%1:%2").arg(item->blockType()).arg(item->beatCount());
    return blocks.join(' ');
}

}  // namespace korvane::test
