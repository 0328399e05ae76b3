/*
 * Builds a horizontal overview of the current track inside a scroll strip: a BlockButton per track
 * item, a FillMarker under each fill or ending, a row of BarLabel bar numbers marking the loop
 * start and end, and a play-head bar. layoutWithStartIndex rebuilds all of these from the
 * service's track. Tapping a block toggles its selection, moves the play head to it and tells the
 * delegate. The view listens to the engine from construction to destruction, and
 * beatPositionDidChange scrolls the strip to follow the play head.
 */
#include "ui/timeline/VXTrackContentPreviewViewController.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/KVAudioEngine.h"
#include "model/TimeSignature.h"
#include "model/TimelineMetrics.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/TimelinePalette.h"
#include "ui/timeline/TimelineResources.h"
#include "ui/timeline/VXTrackContentPreviewViewControllerDelegate.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {

// A block as a selectable button with its variation letter.
class VXTrackContentPreviewViewController::BlockButton : public VXView {
  public:
    // tag is the item's index into m_blocks and m_fills; the tap hands that index back to the
    // owner.
    BlockButton(VXTrackContentPreviewViewController* owner, int tag, QString title, int variation,
                QWidget* parent)
        : VXView(parent), m_tag(tag), m_title(std::move(title)), m_variation(variation) {
        setAccessibleName(describe());
        addGesture(VXGestureKind::Tap, [owner, this](VXGestureRecognizer&, const VXGesture&) {
            owner->trackButtonTapped(m_tag);
        });
    }
    int tag() const { return m_tag; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) {
        m_selected = selected;
        update();
        // The accessible name is rebuilt so screen readers hear the selection state.
        setAccessibleName(describe());
    }
    QString describe() const {
        // Numbered from 1: tag 0 reads as "Block 1".
        QString name = QCoreApplication::translate("Timeline", "Block %1, groove %2")
                           .arg(m_tag + 1)
                           .arg(m_title);
        if (m_selected) name += QCoreApplication::translate("Timeline", ", selected");
        return name;
    }

  protected:
    void paint(QPainter& painter) override {
        const QRectF r = QRectF(rect()).adjusted(1, 0, -1, 0);
        const double radius = LayoutEngine::pick(8.0, 3.0);
        auto [top, bottom] = TimelinePalette::blockColours(m_variation);
        // Selection replaces the variation's colours with the accent pair.
        if (m_selected) {
            top = VXStagePalette::accent();
            bottom = VXStagePalette::accentDeep();
        }
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.setPen(QPen(TimelinePalette::blockEdge(), 1.0));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);
        QFont font = VXFonts::dinCondBold(20, 12);
        const QRectF text = r.adjusted(LayoutEngine::pick(8, 2), 0, -LayoutEngine::pick(8, 2), 0);
        const double advance = QFontMetricsF(font).horizontalAdvance(m_title);
        // Shrinks the font in proportion to fit the title, never below 5 points. A title 120 wide
        // in a 60-wide area gets half the point size.
        if (advance > text.width() && text.width() > 0)
            font.setPointSizeF(std::max(5.0, font.pointSizeF() * text.width() / advance));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignCenter, m_title);
    }

  private:
    int m_tag;
    QString m_title;
    int m_variation;
    bool m_selected = false;
};

// The mark under a fill or an ending; follows its block's selection, takes no touches.
class VXTrackContentPreviewViewController::FillMarker : public VXView {
  public:
    // Endings use the ending colour and fills the deep accent; when selected, both use the accent.
    FillMarker(bool ending, QWidget* parent) : VXView(parent), m_ending(ending) {
        setUserInteractionEnabled(false);
        setAccessibleName(ending ? QCoreApplication::translate("Timeline", "Ending")
                                 : QCoreApplication::translate("Timeline", "Fill"));
    }
    void setSelected(bool selected) {
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

  protected:
    void paint(QPainter& painter) override {
        const QRectF r = QRectF(rect()).adjusted(1, 0, -1, 0);
        QColor colour = m_ending ? TimelinePalette::ending() : VXStagePalette::accentDeep();
        if (m_selected) colour = VXStagePalette::accent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

  private:
    bool m_ending;
    bool m_selected = false;
};

// One bar number of the overview's ruler, with the loop handles.
class VXTrackContentPreviewViewController::BarLabel : public VXView {
  public:
    // text carries leading spaces for indentation; the accessible name trims them. Handles are
    // drawn at the left edge for a start and the right edge for an end.
    BarLabel(QString text, bool start, bool end, QWidget* parent)
        : VXView(parent), m_text(std::move(text)), m_start(start), m_end(end) {
        setUserInteractionEnabled(false);
        setAccessibleName(QCoreApplication::translate("Timeline", "Bar %1").arg(m_text.trimmed()));
    }
    const QString& text() const { return m_text; }
    bool hasStart() const { return m_start; }
    bool hasEnd() const { return m_end; }

  protected:
    void paint(QPainter& painter) override {
        const QRectF r = rect();
        painter.fillRect(r, QColor(0, 0, 0, 102));
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
        painter.drawLine(QPointF(0.5, 0), QPointF(0.5, r.height()));
        painter.setFont(VXFonts::dinCondBold(13, 8));
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_text);
        const QSizeF handle(LayoutEngine::pick(15, 5), r.height());
        auto& images = VXImageCache::instance();
        if (m_start)
            images.draw(painter, QStringLiteral("TimelineSliderLeft.png"),
                        QRectF(QPointF(0, 0), handle));
        if (m_end)
            images.draw(painter, QStringLiteral("TimelineSliderRight.png"),
                        QRectF(QPointF(r.width() - handle.width(), 0), handle));
    }

  private:
    QString m_text;
    bool m_start;
    bool m_end;
};

VXTrackContentPreviewViewController::VXTrackContentPreviewViewController(
    KVAudioEngine& engine, const VXBackingTrackService& service, QWidget* parent)
    : VXView(parent), m_engine(engine), m_service(service) {
    initTimelineResources();
    const double width = LayoutEngine::screenSize().width();
    const double height = LayoutEngine::pick(180.0, 50.0);
    m_strip = new VXTrackScrollView(this);
    m_strip->setFrame(QRectF(0, 0, width, height));
    // Built and sized before layoutWithStartIndex, which reads the strip's height.
    m_strip->setBeatWidth(beatWidth());
    m_strip->setScale(1.0);
    resize(static_cast<int>(width), static_cast<int>(height));
    // Runs before m_progressBar exists, which is why layoutWithStartIndex checks it for null.
    layoutWithStartIndex(m_loopStartIndex, m_loopEndIndex);
    m_progressBar = new VXView(m_strip->contentView());
    m_progressBar->setBackgroundColor(TimelinePalette::playHead());
    m_progressBar->setUserInteractionEnabled(false);
    m_progressBar->setPaintedOverSnapshot(true);  // moves on every frame
    m_progressBar->setFrame(QRectF(0, 0, 1, height));
    m_engine.addListener(this);
}

VXTrackContentPreviewViewController::~VXTrackContentPreviewViewController() {
    // Unregisters so the engine no longer calls into this view once it is destroyed.
    m_engine.removeListener(this);
}

double VXTrackContentPreviewViewController::beatWidth() const {
    return TimelineMetrics(LayoutEngine::isTablet()).beatWidth();
}

void VXTrackContentPreviewViewController::layoutWithStartIndex(int startIndex, int endIndex) {
    m_loopStartIndex = startIndex;
    m_loopEndIndex = endIndex;
    // Old views are hidden at once and deleted later. The old selection pointer is cleared because
    // it refers to a button being removed.
    for (BlockButton* b : m_blocks) b->deleteLater(), b->hide();
    for (FillMarker* f : m_fills)
        if (f) f->deleteLater(), f->hide();
    m_blocks.clear();
    m_fills.clear();
    m_previousTrackSelection = nullptr;

    const double b = beatWidth();
    const double stripHeight = m_strip->height();
    const double labelHeight = LayoutEngine::pick(30.0, 10.0);
    const double blockHeight = LayoutEngine::pick(70.0, 20.0);
    const double fillHeight = LayoutEngine::pick(16.0, 6.0);
    // Centres the block-plus-fill group in the space below the labels. On a tablet (strip 180,
    // label 30, block 70, fill 16) this gives 30 + 40 − 8 = 62.
    const double top =
        labelHeight + (stripHeight - labelHeight - blockHeight) / 2.0 - fillHeight / 2.0;
    double x = 0.0;
    const auto track = m_service.session().track();
    if (track) {
        const auto& items = track->trackItems();
        for (std::size_t n = 0; n < items.size(); ++n) {
            const auto& item = items[n];
            const double w = b * item->beatCount();
            auto* button = new BlockButton(this, static_cast<int>(n),
                                           QString::fromStdString(item->trackItemDescription()),
                                           item->keyVariation(), m_strip->contentView());
            button->setFrame(QRectF(x, top, w, blockHeight));
            // A spacer is drawn invisible but still takes up its width in the row.
            button->setAlpha(item->blockType() == kBlockTypeSpacer ? 0.0 : 1.0);
            button->show();
            m_blocks.push_back(button);
            const int type = item->blockType();
            FillMarker* fill = nullptr;
            // Relies on the block-type constants from FillA to Ending forming one contiguous
            // range.
            if (type >= kBlockTypeFillA && type <= kBlockTypeEnding) {
                fill = new FillMarker(type == kBlockTypeEnding, m_strip->contentView());
                fill->setFrame(
                    QRectF(x, top + blockHeight + LayoutEngine::pick(5, 1), w, fillHeight));
                fill->show();
            }
            // A null is pushed for items without a marker, so m_fills stays index-aligned with
            // m_blocks.
            m_fills.push_back(fill);
            x += w;
        }
    }
    // The labels span the content width built up from the blocks; with no track, width 0 still
    // gives 3 labels.
    renderBarLabelsToLimit(x, startIndex, endIndex);
    m_strip->setContentWidth(x);
    // Keeps the play head above the newly created blocks.
    if (m_progressBar) m_progressBar->raise();
}

void VXTrackContentPreviewViewController::renderBarLabelsToLimit(double width, int startIndex,
                                                                 int endIndex) {
    for (BarLabel* label : m_labels) label->deleteLater(), label->hide();
    m_labels.clear();
    const VXStyle* style = m_service.currentStyle();
    const std::uint32_t perBar = style != nullptr
                                     ? timesignature::beatsPerBar(style->timeSignature())
                                     : TimelineMetrics::kBeatsPerBarWithoutStyle;
    // The bar width is floored to whole pixels: 4 beats at 25.5 gives 102. A width of 0 or less
    // produces no labels.
    const double q = std::floor(perBar * beatWidth());
    if (q <= 0) return;
    // Three spare labels past the content: width 1000 with q 102 gives 9 + 3 = 12.
    const int count = static_cast<int>(std::floor(width / q)) + 3;
    const double height = LayoutEngine::pick(30.0, 10.0);
    for (int i = 0; i < count; ++i) {
        const bool start = i == startIndex;
        const QString text =
            (start ? QStringLiteral("       %1") : QStringLiteral("   %1")).arg(i + 1);
        auto* label = new BarLabel(text, start, i == endIndex, m_strip->contentView());
        label->setFrame(QRectF(q * i, 0, q, height));
        label->show();
        m_labels.push_back(label);
    }
}

void VXTrackContentPreviewViewController::trackButtonTapped(int index) {
    // Indices from stale or foreign tags are ignored.
    if (index < 0 || index >= static_cast<int>(m_blocks.size())) return;
    BlockButton* button = m_blocks[std::size_t(index)];
    // Tapping the selected block again deselects it; tapping another block first clears the old
    // selection, so at most one block is selected.
    if (button == m_previousTrackSelection) {
        m_previousTrackSelection = nullptr;
    } else if (m_previousTrackSelection) {
        clearSelection();
    }
    button->setSelected(!button->isSelected());
    if (FillMarker* fill = m_fills[std::size_t(index)]) fill->setSelected(button->isSelected());
    // Remembered even after a deselect, so the next tap on it toggles again.
    m_previousTrackSelection = button;
    // The play head sits just left of the block, one play-head width before its left edge.
    m_progressBar->move(static_cast<int>(std::lround(button->x())) - m_progressBar->width(), 0);
    // Reported on every tap, whether it selected or deselected.
    if (m_delegate) m_delegate->trackContentPreviewViewDidTapTrackItemAtIndex(*this, index);
}

void VXTrackContentPreviewViewController::clearSelection() {
    if (!m_previousTrackSelection) return;
    m_previousTrackSelection->setSelected(false);
    // The button's tag finds its marker; null entries are skipped.
    if (FillMarker* fill = m_fills[std::size_t(m_previousTrackSelection->tag())])
        fill->setSelected(false);
    m_previousTrackSelection = nullptr;
}

void VXTrackContentPreviewViewController::enableScrolling() {
    m_strip->setUserInteractionEnabled(true);
}

void VXTrackContentPreviewViewController::disableScrolling() {
    m_strip->setUserInteractionEnabled(false);
    // Disabling scrolling also drops any selection.
    clearSelection();
}

VXView* VXTrackContentPreviewViewController::trackItemView(std::size_t index) const {
    // These accessors use at(), so an out-of-range index throws std::out_of_range.
    // trackItemFillView returns null for items with no marker.
    return m_blocks.at(index);
}

VXView* VXTrackContentPreviewViewController::trackItemFillView(std::size_t index) const {
    return m_fills.at(index);
}

VXView* VXTrackContentPreviewViewController::barLabel(std::size_t index) const {
    return m_labels.at(index);
}

bool VXTrackContentPreviewViewController::isTrackItemSelected(std::size_t index) const {
    return m_blocks.at(index)->isSelected();
}

QString VXTrackContentPreviewViewController::barLabelText(std::size_t index) const {
    return m_labels.at(index)->text();
}

bool VXTrackContentPreviewViewController::barLabelHasStart(std::size_t index) const {
    return m_labels.at(index)->hasStart();
}

bool VXTrackContentPreviewViewController::barLabelHasEnd(std::size_t index) const {
    return m_labels.at(index)->hasEnd();
}

void VXTrackContentPreviewViewController::beatPositionDidChange(double beatIndex) {
    // With beat width 25 and beat 8.5, x is 212.5; the play head lands at 213 and the strip
    // scrolls so that x stays in view.
    const double x = beatWidth() * beatIndex;
    m_strip->setContentOffset(TimelineMetrics::followOffset(x, m_strip->width()));
    m_progressBar->move(static_cast<int>(std::lround(x)), 0);
}

}  // namespace korvane
