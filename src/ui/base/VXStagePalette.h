#pragma once

#include <QColor>

namespace korvane {

// The colours of the dark stage look, in one place so every screen matches.
namespace VXStagePalette {

// Behind everything: near-black with a hint of blue, easy on the eyes on a dark stage.
inline QColor background() { return QColor(0x0e, 0x11, 0x16); }
inline QColor backgroundRaised() { return QColor(0x1a, 0x1f, 0x27); }
// Panels and bars.
inline QColor panel() { return QColor(0x1e, 0x23, 0x2b); }
inline QColor panelEdge() { return QColor(0x3a, 0x42, 0x4d); }
// The notice bar's grey (white level 0.1).
inline QColor noticeBar() { return QColor::fromRgbF(0.1f, 0.1f, 0.1f); }
// Text.
inline QColor text() { return Qt::white; }
inline QColor textSecondary() { return QColor::fromRgbF(0.733f, 0.733f, 0.733f); }
inline QColor textDim() { return QColor(255, 255, 255, 178); }  // white at 0.7
// The accent of everything switched on: a warm amber readable under stage lights.
inline QColor accent() { return QColor(0xff, 0xa8, 0x2e); }
inline QColor accentDeep() { return QColor(0xd9, 0x6f, 0x12); }
// Recording and warnings.
inline QColor alert() { return QColor(0xe8, 0x3b, 0x3b); }
// Dimmer behind overlays (black at 40 %).
inline QColor dimmer() { return QColor(0, 0, 0, 102); }

}  // namespace VXStagePalette

}  // namespace korvane
