/*
 * Stacks an up button above a down button, each sized to its artwork with a gap between them, and
 * sizes the view to enclose both.
 */
#include "ui/keys/VXTransposeView.h"

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/keys/KeysResources.h"

namespace korvane {

VXTransposeView::VXTransposeView(QWidget* parent) : VXView(parent) {
    initKeysResources();
    m_up = new VXButton(this);
    m_up->setBackgroundImage(VXButton::State::Normal, QStringLiteral("TransposeUp.png"));
    m_up->sizeToFit();
    m_down = new VXButton(this);
    m_down->setBackgroundImage(VXButton::State::Normal, QStringLiteral("TransposeDown.png"));
    m_down->sizeToFit();
    const double gap = LayoutEngine::pick(10, 5);
    m_up->setOrigin(QPointF(0, 0));
    m_down->setOrigin(QPointF(0, m_up->frame().bottom() + gap));
    // The width is the wider button's; the height is the down button's bottom, so both heights
    // plus the gap.
    resize(std::max(m_up->width(), m_down->width()), static_cast<int>(m_down->frame().bottom()));
}

}  // namespace korvane
