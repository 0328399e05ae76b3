/*
 * Lays out the author and title rows of a panel, each a right-aligned label left of the centre and
 * a text field to its right, and reports which entries are empty. build places the rows from a
 * given top. buildWithButton first works out that top, so the rows and a button sit centred below
 * the heading, then moves the button under the title field. LayoutEngine::pick supplies each size
 * as one of two values. fieldHeight and blockHeight use the same picks as build, so the centring
 * matches the layout.
 */
#include "ui/files/NameFields.h"

#include <QFontMetricsF>

#include "model/VXTrack.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXView.h"
#include "ui/files/VXPanelTextField.h"

namespace korvane {
namespace {

// The frame arrives already placed. Right alignment makes the text end at the frame's right edge,
// next to the field.
VXLabel* rowLabel(VXView* root, const QString& text, const QRectF& frame) {
    auto* label = new VXLabel(root);
    label->setFont(VXFonts::dinCondBold(35, 20));
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setText(text);
    label->setFrame(frame);
    return label;
}

}  // namespace

double NameFields::fieldHeight() {
    // Half again the font's line height, rounded up to whole pixels. For example, a 23.4 line
    // height gives ceil(35.1) = 36.
    return std::ceil(QFontMetricsF(VXFonts::dinCondBold(30, 18)).height() * 1.5);
}

NameFields NameFields::buildWithButton(VXView* root, const QRectF& panel, double headingBottom,
                                       const VXTrack* track, VXView* button) {
    const double gap = LayoutEngine::pick(40, 18);
    // The button sits one gap below the rows, so the block is both rows, that gap and the button's
    // height.
    const double block = blockHeight() + gap + button->frame().height();
    // Centres the block in the space under the heading. With heading bottom 100, panel bottom 700
    // and block 200, top = 100 + (600 − 200) / 2 = 300. A block taller than the space starts above
    // the heading bottom.
    const double top = headingBottom + (panel.bottom() - headingBottom - block) / 2;
    const auto text = [](const std::optional<std::string>& value) {
        return value ? QString::fromStdString(*value) : QString();
    };
    // With no track, or with an unset author or title, that field starts empty.
    NameFields fields = build(root, panel, top, text(track ? track->trackAuthor() : std::nullopt),
                              text(track ? track->trackName() : std::nullopt));
    const QRectF field = fields.title->geometry();
    QRectF frame = button->frame();
    frame.moveTopLeft(
        QPointF(field.right() + LayoutEngine::pick(26, 13) - frame.width(), field.bottom() + gap));
    button->setFrame(frame);
    return fields;
}

// Two field heights plus the same row gap that build puts between them.
double NameFields::blockHeight() { return 2 * fieldHeight() + LayoutEngine::pick(24, 10); }

NameFields NameFields::build(VXView* root, const QRectF& panel, double top, const QString& author,
                             const QString& title) {
    NameFields f;
    const double middle = panel.center().x();
    // Labels end this far left of the centre, and fields start one gap to the right of that point,
    // so both columns sit left of the panel's middle.
    const double labelRight = middle - LayoutEngine::pick(100, 50);
    const double labelWidth = LayoutEngine::pick(300, 160);
    const double gap = LayoutEngine::pick(16, 8);
    const double fieldWidth = LayoutEngine::pick(340, 170);
    const double height = fieldHeight();
    const double rowGap = LayoutEngine::pick(24, 10);

    // With the larger picks and a middle of 960, labels span 560 to 860 and fields span 876 to
    // 1216.
    const QRectF authorRow(labelRight + gap, top, fieldWidth, height);
    const QRectF titleRow(labelRight + gap, top + height + rowGap, fieldWidth, height);
    f.authorLabel = rowLabel(root, QStringLiteral("Track Author:"),
                             QRectF(labelRight - labelWidth, authorRow.top(), labelWidth, height));
    f.titleLabel = rowLabel(root, QStringLiteral("Track Title:"),
                            QRectF(labelRight - labelWidth, titleRow.top(), labelWidth, height));
    f.author = new VXPanelTextField(author, root, root);
    f.author->setObjectName(QStringLiteral("authorTextField"));
    // toRect rounds the float rectangle to whole pixels for the widget geometry.
    f.author->setGeometry(authorRow.toRect());
    f.author->setPlaceholderText(QStringLiteral("Your name"));
    f.author->setAccessibleName(QStringLiteral("Track author"));
    f.title = new VXPanelTextField(title, root, root);
    f.title->setObjectName(QStringLiteral("titleTextField"));
    f.title->setGeometry(titleRow.toRect());
    f.title->setPlaceholderText(QStringLiteral("Name of the track"));
    f.title->setAccessibleName(QStringLiteral("Track title"));
    VXPanelTextField* next = f.title;
    // The connection's context is the title field, so the connection ends if that field is
    // destroyed.
    QObject::connect(f.author, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    QWidget::setTabOrder(f.author, f.title);
    return f;
}

std::optional<QString> NameFields::missingEntryMessage() const {
    const bool noAuthor = author->text().isEmpty();
    const bool noTitle = title->text().isEmpty();
    // Both empty gets one combined message. Otherwise the title is checked before the author. A
    // field holding only spaces counts as filled.
    if (noAuthor && noTitle) return QStringLiteral("You must enter an author and a title.");
    if (noTitle) return QStringLiteral("You must enter a title.");
    if (noAuthor) return QStringLiteral("You must enter an author.");
    return std::nullopt;
}

}  // namespace korvane
