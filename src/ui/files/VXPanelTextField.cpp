#include "ui/files/VXPanelTextField.h"

#include <QGraphicsOpacityEffect>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXView.h"

namespace korvane {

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
    : QLineEdit(parent) {
    setFont(VXFonts::dinCondBold(30, 18));
    setFrame(false);
    setText(text);
    setValidator(new Validator(this));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyStyle(true);
    if (fadeWith) {
        // A plain widget knows nothing of the views' painted alpha; follow the panel's.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(fadeWith->effectiveAlpha());
        setGraphicsEffect(effect);
        connect(fadeWith, &VXView::alphaChanged, this,
                [effect, fadeWith](qreal) { effect->setOpacity(fadeWith->effectiveAlpha()); });
    }
}

void VXPanelTextField::setEditable(bool editable) {
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    if (!editable && hasFocus()) clearFocus();
    applyStyle(editable);
}

void VXPanelTextField::applyStyle(bool editable) {
    const int radius = static_cast<int>(LayoutEngine::pick(8, 4));
    const int pad = static_cast<int>(LayoutEngine::pick(12, 6));
    setStyleSheet(
        QStringLiteral("QLineEdit { color: white; border-radius: %1px; padding: 0 %2px;"
                       " background: %3; border: %4; selection-background-color: #ffa82e;"
                       " selection-color: #0e1116; }"
                       "QLineEdit:focus { border: %5; }")
            .arg(radius)
            .arg(pad)
            .arg(editable ? QStringLiteral("rgba(255,255,255,51)") : QStringLiteral("transparent"))
            .arg(QStringLiteral("1px solid transparent"))
            .arg(editable ? QStringLiteral("1px solid #ffa82e")
                          : QStringLiteral("1px solid transparent")));
}

}  // namespace korvane
