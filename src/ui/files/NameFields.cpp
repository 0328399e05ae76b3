#include "ui/files/NameFields.h"

#include <QFontMetricsF>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/files/VXPanelTextField.h"

namespace korvane {
namespace {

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
    return std::ceil(QFontMetricsF(VXFonts::dinCondBold(30, 18)).height() * 1.5);
}

double NameFields::blockHeight() { return 2 * fieldHeight() + LayoutEngine::pick(24, 10); }

NameFields NameFields::build(VXView* root, const QRectF& panel, double top, const QString& author,
                             const QString& title) {
    NameFields f;
    const double middle = panel.center().x();
    const double labelRight = middle - LayoutEngine::pick(100, 50);
    const double labelWidth = LayoutEngine::pick(300, 160);
    const double gap = LayoutEngine::pick(16, 8);
    const double fieldWidth = LayoutEngine::pick(340, 170);
    const double height = fieldHeight();
    const double rowGap = LayoutEngine::pick(24, 10);

    const QRectF authorRow(labelRight + gap, top, fieldWidth, height);
    const QRectF titleRow(labelRight + gap, top + height + rowGap, fieldWidth, height);
    f.authorLabel = rowLabel(root, QStringLiteral("Track Author:"),
                             QRectF(labelRight - labelWidth, authorRow.top(), labelWidth, height));
    f.titleLabel = rowLabel(root, QStringLiteral("Track Title:"),
                            QRectF(labelRight - labelWidth, titleRow.top(), labelWidth, height));
    f.author = new VXPanelTextField(author, root, root);
    f.author->setObjectName(QStringLiteral("authorTextField"));
    f.author->setGeometry(authorRow.toRect());
    f.author->setPlaceholderText(QStringLiteral("Your name"));
    f.title = new VXPanelTextField(title, root, root);
    f.title->setObjectName(QStringLiteral("titleTextField"));
    f.title->setGeometry(titleRow.toRect());
    f.title->setPlaceholderText(QStringLiteral("Name of the track"));
    VXPanelTextField* next = f.title;
    QObject::connect(f.author, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    QWidget::setTabOrder(f.author, f.title);
    return f;
}

std::optional<QString> NameFields::missingEntryMessage() const {
    const bool noAuthor = author->text().isEmpty();
    const bool noTitle = title->text().isEmpty();
    if (noAuthor && noTitle) return QStringLiteral("You must enter an author and a title.");
    if (noTitle) return QStringLiteral("You must enter a title.");
    if (noAuthor) return QStringLiteral("You must enter an author.");
    return std::nullopt;
}

}  // namespace korvane
