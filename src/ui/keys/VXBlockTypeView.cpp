/*
 * Specialises the key wheel for block types. Its entries run from kBlockTypeNormal to
 * kBlockTypeEnding, labelled by VXBlockTypeMapper. END buttons can be disabled, a cadenza genre
 * disables every button and locks the wheel, and each settled value goes to the delegate when one
 * is set.
 */
#include "ui/keys/VXBlockTypeView.h"

#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "ui/keys/VXBlockTypeDelegate.h"
#include "ui/keys/VXInfiniteScrollView.h"
#include "ui/keys/VXToggleButton.h"

namespace korvane {
namespace {

QString label(int type) {
    // A type with no name gets an empty label, and labelOf and chooseValue then treat it as
    // missing.
    return QString::fromStdString(VXBlockTypeMapper::blockTypeToString(type).value_or(""));
}

KeyWheelView::Entries blockTypes() {
    KeyWheelView::Entries entries;
    for (int t = kBlockTypeNormal; t <= kBlockTypeEnding; ++t) entries.emplace_back(t, label(t));
    return entries;
}

}  // namespace

VXBlockTypeView::VXBlockTypeView(QSizeF size, QWidget* parent)
    : KeyWheelView(size, blockTypes(), parent) {
    setObjectName(QStringLiteral("blockTypeView"));
    setAccessibleName(tr("Block type"));
    setToolTip(tr("Normal, fill or ending of the selected block (PageUp / PageDown)"));
}

void VXBlockTypeView::setEndEnabled(bool enabled) {
    m_endEnabled = enabled;
    const QString end = label(kBlockTypeEnding);
    // Matching by title reaches every repeated copy of END on the strip.
    for (VXToggleButton* button : scrollView()->buttons()) {
        if (button->title() == end) button->setEnabled(enabled);
    }
}

void VXBlockTypeView::updateForGenre(const VXGenre* genre) {
    const bool cadenza = genre != nullptr && genre->isCadenza();
    for (VXToggleButton* button : scrollView()->buttons()) {
        // Outside a cadenza only fill buttons are re-enabled here; END stays as setEndEnabled left
        // it.
        if (cadenza) {
            button->setEnabled(false);
        } else if (VXBlockTypeMapper::blockTypeIsFill(button->tag())) {
            button->setEnabled(true);
        }
    }
    // A cadenza's blocks keep their type: the wheel no longer turns.
    setUserInteractionEnabled(!cadenza);
}

void VXBlockTypeView::report(int value) {
    if (m_delegate) m_delegate->blockTypeViewDidSelectBlockType(*this, value);
}

}  // namespace korvane
