/*
 * Draws one style panel and turns its taps into reports to the delegate, always passing the style
 * set at that moment. `setupWithStyle` and `setPicture` change what is shown. `layoutControls`
 * then recomputes the rectangles that both `paint` and the pointer handling read, so it runs again
 * on every resize and every such change. `pointerEvent` lets the enclosing scroll column claim
 * drags first. Otherwise a press and release on the same demo row opens that demo, and a press and
 * release inside the picture acts like the play control. `setAuditioning` and `setKeyFocus` only
 * change how the panel is drawn.
 */
#include "ui/library/VXStyleViewCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "model/TimeSignature.h"
#include "model/VXStyle.h"
#include "model/VXTrackSample.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/library/OptionButton.h"
#include "ui/library/StylePanelScrollView.h"
#include "ui/library/VXGenreStyleViewCellDelegate.h"

namespace korvane {
namespace {

// These sizes are functions, not constants, so each call reads `LayoutEngine::pick` anew; only the
// demo list's height is fixed.
double pad() { return LayoutEngine::pick(18, 8); }
double buttonRowHeight() { return LayoutEngine::pick(44, 22); }
double pictureHeight() { return LayoutEngine::pick(150, 100); }
constexpr double kDemoListHeight = 88;
double dividerHeight() { return LayoutEngine::pick(8, 4); }
double gap() { return LayoutEngine::pick(12, 6); }

}  // namespace

// Sums the vertical stack that `layoutControls` places: pad, button row, gap, picture, gap, demo
// list, divider, and half a pad. If each pick yields its first argument, that is 18 + 44 + 12 +
// 150 + 12 + 88 + 8 + 9 = 341.
double VXStyleViewCell::panelHeight() {
    return pad() + buttonRowHeight() + gap() + pictureHeight() + gap() + kDemoListHeight +
           dividerHeight() + pad() / 2;
}

VXStyleViewCell::VXStyleViewCell(const QString& reuseIdentifier,
                                 VXGenreStyleViewCellDelegate* delegate, QWidget* parent)
    : VXView(parent), m_reuseIdentifier(reuseIdentifier), m_delegate(delegate) {
    setObjectName(reuseIdentifier);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_createButton = new OptionButton(QStringLiteral("Create New"), this);
    m_createButton->setHelp(tr("A new track in this style"), QStringLiteral("N"));
    m_applyButton = new OptionButton(QStringLiteral("Apply Style"), this);
    m_applyButton->setHelp(tr("Play the current track in this style"), QStringLiteral("Enter"));
    m_auditionButton = new VXButton(this);
    m_auditionButton->setObjectName(QStringLiteral("audition"));
    m_auditionButton->setBackgroundImage(VXButton::State::Normal,
                                         QStringLiteral("AuditionPlay.png"));
    m_auditionButton->setBackgroundImage(VXButton::State::Selected,
                                         QStringLiteral("AuditionStop.png"));
    m_auditionButton->setHelp(tr("Hear groove A of this style"), QStringLiteral("Space"));
    m_auditionButton->sizeToFit();
    // The buttons take no keyboard focus, so a click does not move focus onto them; their keys
    // appear only as help text.
    for (VXButton* button : {static_cast<VXButton*>(m_createButton),
                             static_cast<VXButton*>(m_applyButton), m_auditionButton}) {
        button->setFocusPolicy(Qt::NoFocus);
    }
    // A panel with no delegate or no style yet ignores taps on all three buttons.
    connect(m_applyButton, &VXButton::tapped, this, [this] {
        if (m_delegate && m_style) m_delegate->changeStyleButtonPressed(m_style);
    });
    connect(m_createButton, &VXButton::tapped, this, [this] {
        if (m_delegate && m_style) m_delegate->neoTrackButtonPressed(m_style);
    });
    connect(m_auditionButton, &VXButton::tapped, this, [this] {
        if (m_delegate && m_style) m_delegate->auditionButtonPressed(m_style);
    });
}

VXButton* VXStyleViewCell::applyButton() const { return m_applyButton; }
VXButton* VXStyleViewCell::createButton() const { return m_createButton; }

// The accessible name changes only for a non-null style; with null, `paint` draws just the base
// view. The layout runs before `update` because painting reads the rectangles it sets.
void VXStyleViewCell::setupWithStyle(const VXStyle* style, bool isLastCell) {
    m_style = style;
    m_isLastCell = isLastCell;
    if (style) {
        setAccessibleName(
            tr("Style %1, %2, %3 BPM")
                .arg(style->number())
                .arg(QString::fromStdString(timesignature::displayName(style->timeSignature())))
                .arg(style->bpm()));
    }
    layoutControls();
    update();
}

// The picture's aspect ratio sets the picture's width, which moves the play control, so the layout
// is redone.
void VXStyleViewCell::setPicture(const QPixmap& picture) {
    m_picture = picture;
    layoutControls();
    update();
}

// The Selected state swaps the play image for the stop image; the drawn border and words follow
// `m_auditioning`.
void VXStyleViewCell::setAuditioning(bool playing) {
    m_auditioning = playing;
    m_auditionButton->setSelected(playing);
    update();
}

void VXStyleViewCell::setKeyFocus(bool focus) {
    m_keyFocus = focus;
    update();
}

// Zero when no style is set, which leaves demo hit tests and selection with nothing to match.
int VXStyleViewCell::demoCount() const {
    return m_style ? static_cast<int>(m_style->trackSamples().size()) : 0;
}

QRectF VXStyleViewCell::demoRowRect(int index) const {
    // Two rows fill the list; more share its height, as it does not scroll.
    const double rowHeight = kDemoListHeight / std::max(2, demoCount());
    return QRectF(m_demoArea.left(), m_demoArea.top() + index * rowHeight, m_demoArea.width(),
                  rowHeight);
}

// Out-of-range indexes, such as a key number beyond the style's demos, are dropped without a
// report.
void VXStyleViewCell::selectDemo(int index) {
    if (m_delegate && m_style && index >= 0 && index < demoCount())
        m_delegate->didSelectDemoWithIndex(index, m_style);
}

void VXStyleViewCell::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    layoutControls();
}

void VXStyleViewCell::layoutControls() {
    const double w = width();
    const double extra = LayoutEngine::pick(40, 20);
    m_applyButton->sizeToTitle(extra);
    m_createButton->sizeToTitle(extra);
    const double top = pad();
    // Apply sits flush against the right pad and Create sits to its left, both in the top row.
    m_applyButton->setOrigin(QPointF(w - pad() - m_applyButton->width(), top));
    m_createButton->setOrigin(QPointF(
        m_applyButton->frame().left() - LayoutEngine::pick(12, 6) - m_createButton->width(), top));
    // The picture scaled to fit its height, at the left.
    const double ph = pictureHeight();
    // With no picture, or one of zero height, the card is 1.6 times as wide as it is tall.
    // Otherwise the width keeps the picture's aspect ratio: a 300×200 picture at height 150 gets
    // width 225.
    double pw = ph * 1.6;
    if (!m_picture.isNull()) {
        const QSizeF size = m_picture.deviceIndependentSize();
        if (size.height() > 0) pw = ph * size.width() / size.height();
    }
    m_pictureRect = QRectF(pad(), top + buttonRowHeight() + gap(), pw, ph);
    // The play control and its words right of the picture.
    const double listenX = m_pictureRect.right() + LayoutEngine::pick(28, 14);
    m_auditionButton->setOrigin(
        QPointF(listenX, m_pictureRect.center().y() - m_auditionButton->height() / 2));
    m_listenText = QRectF(
        m_auditionButton->frame().right() + LayoutEngine::pick(14, 8), m_pictureRect.top(),
        std::max(0.0, w - pad() - m_auditionButton->frame().right() - LayoutEngine::pick(14, 8)),
        ph);
    m_demoArea = QRectF(pad(), m_pictureRect.bottom() + gap(), w - 2 * pad(), kDemoListHeight);
}

void VXStyleViewCell::paint(QPainter& painter) {
    VXView::paint(painter);
    if (!m_style) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bottom inset is the divider's height, so the focus outline stays above the divider.
    const QRectF panel = QRectF(rect()).adjusted(LayoutEngine::pick(6, 3), LayoutEngine::pick(6, 3),
                                                 -LayoutEngine::pick(6, 3), -dividerHeight());
    if (m_keyFocus) {
        painter.setPen(QPen(VXStagePalette::accent(), 1.5));
        painter.setBrush(QColor(255, 168, 46, 12));
        painter.drawRoundedRect(panel, 8, 8);
    }

    // Title: the style's number, its time signature and tempo.
    const QString title = QStringLiteral("Style %1").arg(m_style->number());
    painter.setFont(VXFonts::dinCondBold(30, 18));
    painter.setPen(VXStagePalette::text());
    // The title box ends before the Create button. The time signature and tempo then start after
    // the measured title width plus a gap.
    const QRectF titleRect(pad(), pad(), m_createButton->frame().left() - 2 * pad(),
                           buttonRowHeight());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    const double titleWidth = QFontMetricsF(painter.font()).horizontalAdvance(title);
    painter.setFont(VXFonts::dinCondBold(20, 12));
    painter.setPen(VXStagePalette::textSecondary());
    painter.drawText(
        titleRect.adjusted(titleWidth + LayoutEngine::pick(14, 7), 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("%1  \u00b7  %2 BPM")
            .arg(QString::fromStdString(timesignature::displayName(m_style->timeSignature())))
            .arg(m_style->bpm()));

    // The picture on a dark card.
    QPainterPath card;
    card.addRoundedRect(m_pictureRect, LayoutEngine::pick(8, 4), LayoutEngine::pick(8, 4));
    painter.fillPath(card, VXStagePalette::backgroundRaised());
    if (!m_picture.isNull()) {
        painter.save();
        // Clipping to the rounded path trims the picture's corners to the card.
        painter.setClipPath(card);
        painter.drawPixmap(m_pictureRect, m_picture, QRectF(m_picture.rect()));
        painter.restore();
    }
    // While auditioning, the card's edge turns to the accent colour and is drawn thicker.
    painter.setPen(QPen(m_auditioning ? VXStagePalette::accent() : VXStagePalette::panelEdge(),
                        m_auditioning ? 2.0 : 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(card);

    // What the play control does.
    painter.setPen(m_auditioning ? VXStagePalette::accent() : VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(24, 14));
    const double lineH = QFontMetricsF(painter.font()).height();
    // The first line ends at the picture's vertical centre and the second starts there, so the
    // pair is centred beside the play control.
    QRectF line(m_listenText.left(), m_listenText.center().y() - lineH, m_listenText.width(),
                lineH);
    painter.drawText(
        line, Qt::AlignLeft | Qt::AlignVCenter,
        m_auditioning ? QStringLiteral("Playing groove A") : QStringLiteral("Hear groove A"));
    painter.setPen(VXStagePalette::textSecondary());
    painter.setFont(VXFonts::dinCondBold(18, 11));
    line.moveTop(line.bottom());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     m_auditioning ? QStringLiteral("Tap again to stop")
                                   : QStringLiteral("Your track stays as it is"));

    // Demo rows.
    const auto& samples = m_style->trackSamples();
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        const QRectF row = demoRowRect(i);
        // The pressed row is highlighted until release, cancel, or a drag taken by the column.
        if (i == m_pressedDemo) {
            painter.fillRect(row.adjusted(0, 2, 0, -2), QColor(255, 255, 255, 22));
        }
        const QSizeF iconSize =
            VXImageCache::instance().sizeOfImageNamed(QStringLiteral("DemoIcon.png"));
        QRectF icon(QPointF(), iconSize);
        icon.moveCenter(QPointF(row.left() + iconSize.width() / 2 + 2, row.center().y()));
        VXImageCache::instance().draw(painter, QStringLiteral("DemoIcon.png"), icon);
        painter.setPen(VXStagePalette::textDim());
        painter.setFont(VXFonts::dinCondBold(30, 18));
        painter.drawText(row.adjusted(icon.width() + LayoutEngine::pick(14, 7), 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(samples[static_cast<std::size_t>(i)].title()));
        // Separators go between rows only, never under the last.
        if (i + 1 < static_cast<int>(samples.size())) {
            painter.fillRect(QRectF(row.left(), row.bottom() - 0.5, row.width(), 1),
                             QColor(255, 255, 255, 14));
        }
    }

    // The last panel in the column draws no divider at its foot.
    if (!m_isLastCell) {
        VXImageCache::instance().draw(
            painter, QStringLiteral("GenreDivider.png"),
            QRectF(pad(), height() - dividerHeight(), width() - 2 * pad(), dividerHeight()));
    }
}

// Rows are checked in order, so a point on the edge two rows share goes to the upper one; a point
// outside every row gives -1.
int VXStyleViewCell::demoAt(QPointF point) const {
    for (int i = 0; i < demoCount(); ++i) {
        if (demoRowRect(i).contains(point)) return i;
    }
    return -1;
}

bool VXStyleViewCell::pointerEvent(const VXPointerEvent& event) {
    // While the column claims the gesture, the press state is cleared once, on the first claimed
    // event. Every event is consumed, claimed or not.
    if (m_scroll && m_scroll->trackChildPointer(this, event)) {
        // The column took the drag: the press on a row or the picture is forgotten.
        if (!m_scrolling) {
            m_scrolling = true;
            m_pressedDemo = -1;
            m_pressOnPicture = false;
            update();
        }
        if (event.phase == VXPointerPhase::Ended || event.phase == VXPointerPhase::Cancelled)
            m_scrolling = false;
        return true;
    }
    switch (event.phase) {
        case VXPointerPhase::Began:
            m_scrolling = false;
            // A Began with no points leaves any earlier press state as it was.
            if (event.points.isEmpty()) break;
            m_pressedDemo = demoAt(event.points.front());
            m_pressOnPicture = m_pictureRect.contains(event.points.front());
            update();
            break;
        case VXPointerPhase::Moved:
            break;
        case VXPointerPhase::Ended: {
            // Press state is copied and cleared before the report, so the highlight is gone
            // whatever the delegate then does. A demo opens only if the release lands on the row
            // that was pressed.
            const int demo = m_pressedDemo;
            const bool picture = m_pressOnPicture;
            m_pressedDemo = -1;
            m_pressOnPicture = false;
            update();
            if (demo >= 0 && demoAt(event.releasedAt) == demo) {
                selectDemo(demo);
            } else if (picture && m_pictureRect.contains(event.releasedAt) && m_delegate &&
                       m_style) {
                m_delegate->auditionButtonPressed(m_style);
            }
            break;
        }
        case VXPointerPhase::Cancelled:
            m_pressedDemo = -1;
            m_pressOnPicture = false;
            m_scrolling = false;
            update();
            break;
    }
    return true;
}

}  // namespace korvane
