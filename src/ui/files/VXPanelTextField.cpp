/*
 * A line edit that refuses file-name characters through its validator and fades with another view
 * without a graphics effect. followAlpha rewrites the palette's text, placeholder and highlight
 * colours, scaled by the alpha of fadeWith, and runs again whenever that view's alpha changes.
 * paintEvent draws the rounded background itself at the same opacity before the line edit draws
 * its text. setEditable turns editing and the background off together.
 */
#include "ui/files/VXPanelTextField.h"

#include <QPainter>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

QColor faded(QColor color, qreal alpha) {
    // Multiplies rather than replaces, so a colour that is already partly transparent keeps its
    // ratio: 110/255 at a panel alpha of 0.5 becomes about 0.22.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

}  // namespace

bool VXPanelTextField::isForbidden(QChar c) {
    static const QString kForbidden = QStringLiteral("/\\?%*|\"<>");
    return kForbidden.contains(c);
}

bool VXPanelTextField::containsForbidden(const QString& text) {
    for (const QChar c : text) {
        if (isForbidden(c)) return true;
    }
    return false;
}

QValidator::State VXPanelTextField::Validator::validate(QString& input, int&) const {
    // Invalid makes the line edit drop the whole change, so a paste is refused as one piece.
    return containsForbidden(input) ? Invalid : Acceptable;
}

VXPanelTextField::VXPanelTextField(const QString& text, VXView* fadeWith, QWidget* parent)
    : QLineEdit(parent), m_fadeWith(fadeWith) {
    setFont(VXFonts::dinCondBold(30, 18));
    setFrame(false);
    setText(text);
    setValidator(new Validator(this));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    const int pad = static_cast<int>(LayoutEngine::pick(12, 6));
    setTextMargins(pad, 0, pad, 0);
    // No style sheet and no graphics effect: a graphics effect on a widget inside the scaled
    // stage is drawn in the wrong place or not at all, so the alpha goes into the colours.
    followAlpha();
    if (fadeWith) connect(fadeWith, &VXView::alphaChanged, this, [this](qreal) { followAlpha(); });
}

// With no fadeWith, or once it has been destroyed (the QPointer then reads null), the field is
// fully opaque.
qreal VXPanelTextField::alpha() const { return m_fadeWith ? m_fadeWith->effectiveAlpha() : 1.0; }

void VXPanelTextField::followAlpha() {
    const qreal a = alpha();
    QPalette p = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Window, Qt::transparent);
        p.setColor(group, QPalette::Text, faded(Qt::white, a));
        p.setColor(group, QPalette::PlaceholderText, faded(QColor(255, 255, 255, 110), a));
        p.setColor(group, QPalette::Highlight, faded(VXStagePalette::accent(), a));
        p.setColor(group, QPalette::HighlightedText, faded(QColor(0x0e, 0x11, 0x16), a));
    }
    setPalette(p);
    update();
}

void VXPanelTextField::setEditable(bool editable) {
    m_editable = editable;
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    // A read-only field with NoFocus could otherwise keep the focus it already had.
    if (!editable && hasFocus()) clearFocus();
    update();
}

void VXPanelTextField::paintEvent(QPaintEvent* event) {
    const qreal a = alpha();
    // Fully faded: nothing is drawn, not even the text.
    if (a <= 0.0) return;
    if (m_editable) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(a);
        const qreal radius = LayoutEngine::pick(8, 4);
        painter.setPen(hasFocus() ? QPen(VXStagePalette::accent(), 1.0) : QPen(Qt::NoPen));
        painter.setBrush(QColor(255, 255, 255, 51));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace korvane
