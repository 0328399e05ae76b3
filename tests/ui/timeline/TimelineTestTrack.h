#pragma once

#include <QString>
#include <memory>

#include "model/TrackText.h"

namespace korvane::test {

// The model tests' track text, spoken in QString for the widget tests.
inline std::shared_ptr<VXTrack> trackFromText(const QString& text) {
    return modeltest::trackFromText(text.toStdString());
}

inline QString textOfTrack(const VXTrack& track) {
    return QString::fromStdString(modeltest::textOfTrack(track));
}

}  // namespace korvane::test
