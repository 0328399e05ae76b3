#pragma once

#include <QRectF>
#include <QString>
#include <optional>

namespace korvane {

class VXLabel;
class VXPanelTextField;
class VXTrack;
class VXView;

// The author and title rows shared by the save and recording panels: right-aligned labels
// against the panel's middle, the fields to their right. Return in the author field moves on to
// the title field. Main thread only.
struct NameFields {
    VXLabel* authorLabel = nullptr;
    VXPanelTextField* author = nullptr;
    VXLabel* titleLabel = nullptr;
    VXPanelTextField* title = nullptr;

    // Builds the rows inside `panel` of `root`, the author row's top at `top`.
    static NameFields build(VXView* root, const QRectF& panel, double top, const QString& author,
                            const QString& title);
    // The rows filled with `track`'s author and title and `button` under the title's right end,
    // the whole block centred between `headingBottom` and the bottom of `panel`.
    static NameFields buildWithButton(VXView* root, const QRectF& panel, double headingBottom,
                                      const VXTrack* track, VXView* button);
    // Height of the two rows together.
    static double blockHeight();
    static double fieldHeight();

    // The notice for missing entries, or nothing when both are given.
    std::optional<QString> missingEntryMessage() const;
};

}  // namespace korvane
