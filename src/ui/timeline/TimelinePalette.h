#pragma once

#include <QColor>
#include <utility>

#include "ui/base/VXStagePalette.h"

namespace korvane {

// The timeline's own colours on the stage palette: block bodies by groove variation, the copy
// look, the strip and its beat grid.
namespace TimelinePalette {

// Top and bottom of a block body for variations A, B, C (others share A's).
inline std::pair<QColor, QColor> blockColours(int variation) {
    switch (variation) {
        case 1:
            return {QColor(0x8a, 0x5c, 0xc4), QColor(0x4e, 0x30, 0x7c)};
        case 2:
            return {QColor(0x2f, 0xa8, 0x84), QColor(0x17, 0x61, 0x4c)};
        default:
            return {QColor(0x3f, 0x7f, 0xc8), QColor(0x22, 0x4b, 0x80)};
    }
}
inline QColor blockEdge() { return QColor(255, 255, 255, 56); }
inline QColor ending() { return QColor(0xc2, 0x3b, 0x55); }
inline QColor copy() { return QColor(0x4f, 0xd1, 0xc5); }
inline QColor copyTint() { return QColor(0x4f, 0xd1, 0xc5, 46); }
inline QColor copyHatch() { return QColor(0x4f, 0xd1, 0xc5, 70); }
// The strip behind the blocks and its lines: bar lines stand out, beat lines recede.
inline QColor strip() { return QColor(0x13, 0x17, 0x1d); }
inline QColor beatLine() { return QColor(0x25, 0x2b, 0x34); }
inline QColor barLine() { return QColor(0x46, 0x4f, 0x5c); }
// The band behind the ruler.
inline QColor headerTop() { return QColor(0x22, 0x28, 0x31); }
inline QColor headerBottom() { return QColor(0x17, 0x1b, 0x22); }
inline QColor playHead() { return Qt::white; }

}  // namespace TimelinePalette

}  // namespace korvane
