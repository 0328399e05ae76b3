/*
 * Builds and lays out the editable timeline: a scroll strip of block views, a scrub bar with
 * record, count-in and clock, a one-point play head, and a divider with a paste button at the
 * insertion point. The constructor wires a TimelineEditor through hooks, so edits reach the
 * service, delegate, notifications, loop bars and analytics only through this controller. loadView
 * then creates the widgets, reloads, lays out and starts observing. Editor actions return a Layout
 * result that apply() turns into syncViews plus either a refresh of block looks or a full layout.
 * layoutAnimated places blocks left to right, puts the divider on computed block edges, rescales
 * offsets when zoom toggles and centres a selected block.
 */
#include "ui/timeline/VXTrackContentViewController.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/KVAudioEngine.h"
#include "engine/VXKeyPreviewPlayer.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXClockLabel.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/TimelinePalette.h"
#include "ui/timeline/TimelineResources.h"
#include "ui/timeline/VXBarButton.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXMarqueeView.h"
#include "ui/timeline/VXNewSequenceDividerView.h"
#include "ui/timeline/VXScrubView.h"
#include "ui/timeline/VXTrackContentViewControllerDelegate.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {
namespace {

// Seconds for block moves and for divider and paste-button fades in an animated layout.
constexpr double kLayoutSeconds = 0.1;
// Seconds for alpha changes of block looks, for the paste button fading in, and for removed views
// and the marquee fading out before deletion.
constexpr double kLookSeconds = 0.3;
// placeStrip insets the strip by this much on every side while focused, and paint draws the ring
// in exactly that margin.
constexpr double kFocusRingWidth = 2.0;

}  // namespace

// m_loops is given a callback that writes its start and end bars to the service; m_metrics is
// chosen once from the tablet flag.
VXTrackContentViewController::VXTrackContentViewController(Collaborators collaborators,
                                                           QWidget* parent)
    : VXView(parent),
      m_c(collaborators),
      m_metrics(LayoutEngine::isTablet()),
      m_loops(
          [this](std::int64_t start, std::int64_t end) { m_c.service.setStartBar(start, end); }) {
    // Runs before any view is built.
    initTimelineResources();
    // The editor must exist before loadView at the end of the constructor, because reload calls
    // watchTrack and layout reads the selection and copy state from it.
    m_editor = std::make_unique<TimelineEditor>(
        TimelineEditor::Hooks{
            .track = [this] { return currentTrack(); },
            .canEdit =
                [this] { return m_delegate != nullptr && m_delegate->canEditTrackItem(nullptr); },
            .notice = [this](const std::string& text) { notice(QString::fromStdString(text)); },
            .event = [this](const std::string& text) { report(text.c_str()); },
            .selectionChanged =
                [this](const std::shared_ptr<VXTrackItem>& item) {
                    // The delegate is optional; each delegate hook drops the call when none is
                    // set.
                    if (m_delegate) m_delegate->selectedTrackItemDidChange(item);
                },
            .selectedItemUpdated =
                [this](const std::shared_ptr<VXTrackItem>& item) {
                    if (m_delegate) m_delegate->selectedTrackItemDidUpdate(item);
                },
            .jumpTo =
                [this](const std::shared_ptr<VXTrackItem>& item) {
                    if (m_delegate) m_delegate->jumpToTrackItem(item);
                },
            .post =
                [this](const char* name, const void* object) {
                    // A null object posts this controller as the notification's sender.
                    m_c.notifications.post(name, object != nullptr ? object : this);
                },
            .pasted =
                [this] {
                    // After a paste the last bar is refreshed, the loop bars are reset from the
                    // track, and the loop markers are laid out again.
                    refreshLastBar();
                    m_loops.resetToTrack();
                    layoutLoops();
                },
            .loopBars =
                [this] {
                    // Editor snapshots record the current loop bars; restoreLoopBars below puts
                    // them back and re-lays the markers.
                    return TrackSnapshot::LoopBars{m_loops.start(), m_loops.end()};
                },
            .restoreLoopBars =
                [this](const TrackSnapshot::LoopBars& loop) {
                    m_loops.restore(loop.start, loop.end);
                    layoutLoops();
                },
            // A cadenza genre's blocks keep their length.
            .canResize =
                [this] {
                    // Without a genre, resizing is allowed.
                    const VXGenre* genre = m_c.service.currentGenre();
                    return genre == nullptr || !genre->isCadenza();
                },
        },
        m_metrics);
    m_previewPlayer = std::make_unique<VXKeyPreviewPlayer>(m_c.engine, m_c.mainLoop);
    // When this single-shot timer fires, 400 ms after its last start, the scale gesture is ended
    // with the last m_wheelScale.
    m_wheelPinchEnd.setSingleShot(true);
    m_wheelPinchEnd.setInterval(400);
    connect(&m_wheelPinchEnd, &QTimer::timeout, this,
            [this] { scaleSelectedTrack(VXGestureState::Ended, m_wheelScale); });
    // Its owner hands it the keys when they may edit (a click then takes them back too).
    setFocusPolicy(Qt::NoFocus);
    // Last, once the editor, preview player and timer exist.
    loadView();
}

VXTrackContentViewController::~VXTrackContentViewController() {
    // Only a controller that ran observe() has registrations to remove.
    if (m_observing) {
        m_c.notifications.removeObserver(this);
        m_c.engine.removeListener(this);
    }
    // Views going away with this widget must not call back into it (a comment being typed
    // ends as its field goes).
    for (VXTrackItemView* view : m_views) view->setDelegate(nullptr);
    for (VXMarkerView* marker : m_markerViews) marker->setDelegate(nullptr);
    for (VXBarButton* label : m_barButtons) label->setDelegate(nullptr);
    // The strip, scrub bar and divider are children destroyed after this body, so their delegates
    // are cleared as well.
    m_strip->setDelegate(nullptr);
    m_scrubBar->setDelegate(nullptr);
    m_divider->setDelegate(nullptr);
}

std::shared_ptr<VXTrack> VXTrackContentViewController::currentTrack() const {
    return m_c.service.currentTrack();
}

double VXTrackContentViewController::screenWidth() const {
    // Before the first layout the widget width can be 0; the screen width stands in until then.
    return width() > 0 ? width() : LayoutEngine::screenSize().width();
}

double VXTrackContentViewController::blockTop() const {
    // The gap between the header and the blocks: 40 on the largest tablets, otherwise pick(10, 5).
    const double gap = LayoutEngine::isIpadXL() ? 40.0 : LayoutEngine::pick(10.0, 5.0);
    return m_strip->headerHeight() + gap;
}

// Reads the style's beat count and the genre's time signature (0 when either is missing) into the
// metrics, sets the edit zoom and the zoomed flag, then pushes beat width and beats per bar into
// the strip when it exists.
void VXTrackContentViewController::refreshMetrics() {
    const VXStyle* style = m_c.service.currentStyle();
    m_metrics.setStyleBeatCount(style != nullptr ? style->beatCount() : 0);
    const VXGenre* genre = m_c.service.currentGenre();
    m_metrics.setZoom(m_metrics.editZoom(genre != nullptr ? genre->timeSignature() : 0));
    m_metrics.setZoomed(m_mustZoom);
    if (m_strip) {
        m_strip->setBeatWidth(m_metrics.beatWidth());
        // Floored at 1, so the strip never receives zero beats per bar.
        m_strip->setBeatsPerBar(static_cast<int>(std::max(1u, m_metrics.beatsPerBar())));
    }
}

// ---- building ----

void VXTrackContentViewController::loadView() {
    // The strip takes half the screen height minus a converted 10-point bottom margin; the widget
    // adds the scrub bar's height below it.
    const QSizeF screen = LayoutEngine::screenSize();
    const double stripHeight =
        screen.height() / 2.0 - LayoutEngine::convertWithDimension(10, LayoutBorder::Bottom);
    resize(static_cast<int>(screen.width()),
           static_cast<int>(stripHeight + VXScrubView::barHeight()));
    setBackgroundColor(TimelinePalette::strip());

    m_strip = new VXTrackScrollView(this);
    m_strip->setFrame(QRectF(0, 0, screen.width(), stripHeight));
    m_strip->setDelegate(this);
    // The header holds a bar label, a marker and a small gap; blockTop adds a further gap under
    // it.
    m_strip->setHeaderHeight(VXBarButton::labelHeight() + VXMarkerView::defaultSize().height() +
                             LayoutEngine::pick(4.0, 2.0));
    m_strip->setInsets(LayoutEngine::convertWithDimension(100, LayoutBorder::Left),
                       LayoutEngine::convertWithDimension(100, LayoutBorder::Right));
    // Only a start value; layoutAnimated later sets the width from the blocks.
    m_strip->setContentWidth(screen.width());
    // Needs m_strip, which now exists, to pass beat width and bars on.
    refreshMetrics();

    m_scrubBar = new VXScrubView(this);
    m_scrubBar->setDelegate(this);
    m_scrubBar->setScreenWidth(screen.width());

    m_recordButton = new VXButton(m_scrubBar);
    m_recordButton->setImage(VXButton::State::Normal, QStringLiteral("RecordButtonOff.png"));
    m_recordButton->setImage(VXButton::State::Selected, QStringLiteral("RecordButtonOn.png"));
    m_recordButton->setHelp(tr("Record what plays"));
    m_recordButton->sizeToFit();
    connect(m_recordButton, &VXButton::tapped, this,
            &VXTrackContentViewController::recordButtonPressed);
    m_countinButton = new VXButton(m_scrubBar);
    m_countinButton->setImage(VXButton::State::Normal, QStringLiteral("CountInButtonOff.png"));
    m_countinButton->setHelp(tr("Count-in: off, once, twice"));
    m_countinButton->sizeToFit();
    connect(m_countinButton, &VXButton::tapped, this,
            &VXTrackContentViewController::countinButtonPressed);
    m_timeLabel = new VXClockLabel(m_scrubBar);
    m_timeLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_timeLabel->setTextColor(Qt::white);
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->resize(static_cast<int>(LayoutEngine::pick(192, 96)),
                        static_cast<int>(LayoutEngine::pick(50, 25)));
    // The clock shows the zero time before the engine reports any position.
    m_timeText = QString::fromStdString(TimelineMetrics::elapsedTime(0, 0, 1));
    m_timeLabel->setText(m_timeText);
    showCountIn();
    // Runs after sizeToFit and resize, since it reads the sizes of the buttons and the label.
    placeScrubBar();

    // A child of the strip's content, so the play head scrolls with the blocks; layoutAnimated
    // sets its x from m_playHeadX.
    m_progressBar = new VXView(m_strip->contentView());
    m_progressBar->setBackgroundColor(TimelinePalette::playHead());
    m_progressBar->setUserInteractionEnabled(false);
    m_progressBar->setPaintedOverSnapshot(true);  // moves on every frame
    m_progressBar->setFrame(QRectF(0, 0, 1, stripHeight));

    m_divider =
        new VXNewSequenceDividerView(VXNewSequenceDividerView::kPaste, m_strip->contentView());
    m_divider->setDelegate(this);
    // The divider and paste button start invisible; layoutAnimated fades them in when the editor
    // has an insertion point.
    m_divider->setAlpha(0.0);
    m_pasteButton = new VXButton(m_strip->contentView());
    m_pasteButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("PasteButton.png"));
    m_pasteButton->setHelp(tr("Paste the range here"), QStringLiteral("Ctrl+V"));
    m_pasteButton->sizeToFit();
    m_pasteButton->setAlpha(0.0);
    connect(m_pasteButton, &VXButton::tapped, this,
            &VXTrackContentViewController::pasteButtonPressed);

    // Views are built and laid out before observe, so notifications and engine callbacks only
    // arrive once the strip is populated.
    reload();
    layout();
    observe();
    // placeScrubBar starts the label just left of the count-in button's right edge, so the buttons
    // are raised above the later-created label.
    m_recordButton->raise();
    m_countinButton->raise();
}

// Places the scrub bar under the strip at full width. Record sits at the left inset plus pick(4,
// 2), centred vertically. Count-in follows record with a net gap of 6 - 0 = 6 or 14 - 11 = 3
// depending on pick. The clock is bottom-aligned, starting 25 - 24 = 1 or 22 - 18 = 4 points
// inside the count-in's right edge.
void VXTrackContentViewController::placeScrubBar() {
    const double w = width();
    const double h = VXScrubView::barHeight();
    m_scrubBar->setFrame(QRectF(0, m_strip->frame().bottom(), w, h));
    const double left = LayoutEngine::edgeInsetFor(LayoutBorder::Left);
    const QSizeF record = m_recordButton->frame().size();
    m_recordButton->setFrame(QRectF(left + LayoutEngine::pick(4.0, 2.0), (h - record.height()) / 2,
                                    record.width(), record.height()));
    const QSizeF count = m_countinButton->frame().size();
    const double countLeft = m_recordButton->frame().right() - LayoutEngine::pick(0.0, 11.0) +
                             LayoutEngine::pick(6.0, 14.0);
    m_countinButton->setFrame(
        QRectF(countLeft, (h - count.height()) / 2, count.width(), count.height()));
    const QSizeF label = m_timeLabel->frame().size();
    m_timeLabel->setFrame(QRectF(
        m_countinButton->frame().right() - LayoutEngine::pick(25, 22) + LayoutEngine::pick(24, 18),
        h - label.height(), label.width(), label.height()));
}

void VXTrackContentViewController::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    // Returns early while the strip is not yet built.
    if (!m_strip) return;
    placeStrip();
    m_scrubBar->setScreenWidth(width());
    placeScrubBar();
    layout();
}

void VXTrackContentViewController::placeStrip() {
    // The strip takes what the scrub bar leaves of the height the host gives; the ring, when
    // it shows, is drawn in a margin of its own rather than over the moving strip.
    const double ring = hasFocus() ? kFocusRingWidth : 0.0;
    // Clamped at zero so a host height smaller than the scrub bar gives an empty strip, not a
    // negative one. Example: height 500, bar 60, focused: the strip frame is (2, 2, width - 4,
    // 436).
    const double stripHeight = std::max(0.0, height() - VXScrubView::barHeight());
    m_strip->setFrame(QRectF(ring, ring, std::max(0.0, width() - 2 * ring),
                             std::max(0.0, stripHeight - 2 * ring)));
}

// Gaining focus adds the ring margin, so the strip is re-placed, blocks re-laid and the ring
// painted.
void VXTrackContentViewController::focusInEvent(QFocusEvent* event) {
    VXView::focusInEvent(event);
    placeStrip();
    layout();
    update();
}

// Losing focus removes the margin and the ring.
void VXTrackContentViewController::focusOutEvent(QFocusEvent* event) {
    VXView::focusOutEvent(event);
    placeStrip();
    layout();
    update();
}

// A pen is centred on its path: growing the rectangle by half the pen width puts the whole stroke
// in the margin. With width 2 the stroke covers the two points just outside the strip.
void VXTrackContentViewController::paint(QPainter& painter) {
    VXView::paint(painter);
    if (!hasFocus() || !m_strip) return;
    const QRectF strip = m_strip->frame();
    const double half = kFocusRingWidth / 2.0;
    painter.setPen(QPen(VXStagePalette::accent(), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(strip.adjusted(-half, -half, half, half));
}

void VXTrackContentViewController::observe() {
    // Guarded so a second call registers nothing twice; the destructor relies on the same flag.
    if (m_observing) return;
    m_observing = true;
    auto on = [this](const char* name, void (VXTrackContentViewController::*handler)()) {
        m_c.notifications.addObserver(this, name,
                                      [this, handler](const Notification&) { (this->*handler)(); });
    };
    on(kTrackChangedNotification, &VXTrackContentViewController::trackChanged);
    // Completion and cancellation of a recording share one handler.
    on(kTrackRecordingCompleteNotification, &VXTrackContentViewController::recordingComplete);
    on(kTrackRecordingCancelledNotification, &VXTrackContentViewController::recordingComplete);
    on(kGenreChangedNotification, &VXTrackContentViewController::updateLabels);
    on(kTrackLengthChangedNotification, &VXTrackContentViewController::trackLengthChanged);
    on(kTrackAddedLengthNotification, &VXTrackContentViewController::didAddTrackItem);
    m_c.engine.addListener(this);
}

// New views are lowered beneath the content view's other children, so the play head, divider and
// paste button stay above the blocks.
VXTrackItemView* VXTrackContentViewController::makeView(std::shared_ptr<VXTrackItem> item) {
    auto* view = new VXTrackItemView(std::move(item), m_strip->contentView());
    view->setNotificationCenter(&m_c.notifications);
    view->setDelegate(this);
    view->lower();
    view->show();
    return view;
}

// Matches views to the track's items by item pointer, in track order. Each item takes one matching
// view and erases it from the map, so an item appearing twice gets its second view, or a new one.
// Views left over are detached, made inert and faded out; deletion happens after the fade only if
// the view still exists. With no track, every view fades out.
void VXTrackContentViewController::syncViews() {
    const auto track = currentTrack();
    std::unordered_multimap<const VXTrackItem*, VXTrackItemView*> existing;
    existing.reserve(m_views.size());
    for (VXTrackItemView* view : m_views) existing.emplace(view->trackItem().get(), view);
    std::vector<VXTrackItemView*> next;
    if (track) {
        next.reserve(track->trackItems().size());
        for (const auto& item : track->trackItems()) {
            if (auto it = existing.find(item.get()); it != existing.end()) {
                next.push_back(it->second);
                existing.erase(it);
            } else {
                VXTrackItemView* view = makeView(item);
                // A new block appears where it will stand, not sliding in from the left.
                view->setProperty("fresh", true);
                next.push_back(view);
            }
        }
    }
    for (auto& [item, view] : existing) {
        view->setDelegate(nullptr);
        view->setUserInteractionEnabled(false);
        QPointer<VXTrackItemView> gone = view;
        VXAnimator::fade(view, 0.0, kLookSeconds, [gone] {
            if (gone) gone->deleteLater();
        });
    }
    m_views = std::move(next);
}

int VXTrackContentViewController::indexOf(const VXTrackItemView& view) const {
    const auto it = std::find(m_views.begin(), m_views.end(), &view);
    // -1 when the view is not in m_views.
    return it == m_views.end() ? -1 : static_cast<int>(it - m_views.begin());
}

// Compares shared pointers; null when the editor has no selection or no view holds that item.
VXTrackItemView* VXTrackContentViewController::selectedTrackItem() const {
    const auto item = m_editor->selectedTrackItem();
    if (!item) return nullptr;
    for (VXTrackItemView* view : m_views)
        if (view->trackItem() == item) return view;
    return nullptr;
}

void VXTrackContentViewController::notice(const QString& text) { emit noticeRequested(text); }

void VXTrackContentViewController::report(const char* phrase) {
    // Analytics is optional; without it events are dropped.
    if (m_c.analytics) m_c.analytics->event(phrase);
}

// ---- reload and layout ----

void VXTrackContentViewController::reload() {
    // Unlike syncViews, reload drops every view at once, hiding it now and deleting it later, so
    // syncViews rebuilds all views as fresh and none slides into place.
    for (VXTrackItemView* view : m_views) {
        view->setDelegate(nullptr);
        view->deleteLater();
        view->hide();
    }
    m_views.clear();
    m_strip->setContentOffset(-100.0);
    refreshMetrics();
    syncViews();
    for (VXTrackItemView* view : m_views) view->setProperty("fresh", true);
    // Markers are cleared before showComments fills them again for this track.
    for (VXMarkerView* marker : m_markerViews) marker->clear();
    renderBarLabels();
    showComments();
    layoutLoops();
    // After the loop markers are read: undo takes a new track's history back to them.
    m_editor->watchTrack();
}

// Works in numbered steps that depend on each other's results: block frames, then the divider from
// block edges, then zoom, then content width, then centring the selection.
void VXTrackContentViewController::layoutAnimated(bool animated) {
    if (!m_strip) return;
    refreshMetrics();
    // Zero seconds makes every fade and move below take effect immediately.
    const double seconds = animated ? kLayoutSeconds : 0.0;
    // -1 means the editor has no insertion point.
    const int insertion = m_editor->selectedIndex();
    const bool copying = m_editor->isCopying();

    // 1. The insertion point's marker.
    if (insertion == -1) {
        // With no insertion point, the divider stops and both it and the paste button fade out.
        m_divider->stop();
        VXAnimator::fade(m_divider, 0.0, seconds);
        VXAnimator::fade(m_pasteButton, 0.0, seconds);
    } else {
        m_divider->setFunctionType(copying ? VXNewSequenceDividerView::kPaste
                                           : VXNewSequenceDividerView::kAdd);
    }

    // 2. The blocks, side by side.
    const double top = blockTop();
    const double edge = m_metrics.edgeZone();
    double x = 0.0;
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        VXTrackItemView* view = m_views[i];
        // Set before the view lays itself out and its width is read.
        view->setIsLastItem(i + 1 == m_views.size());
        view->layout();
        const QRectF frame(x, top, view->width(), view->height());
        // A fresh view, or any view in a non-animated layout, snaps into place; stopping its
        // animations first keeps a running move from overriding the new frame.
        if (view->property("fresh").toBool() || !animated) {
            view->setProperty("fresh", false);
            VXAnimator::stopAll(view);
            view->setFrame(frame);
        } else if (view->frame() != frame) {
            VXAnimator::move(view, frame, seconds);
        }
        // Widths accumulate: blocks of 120 and 80 get x = 0 and x = 120, and blocksWidth becomes
        // 200.
        x += view->width();
    }
    const double blocksWidth = x;
    // Looks are applied after the frames are set.
    applyLooks(animated);

    // 3. The divider at the insertion point, and the paste button beside it.
    if (insertion != -1 && !m_views.empty()) {
        double dividerX = 0.0;
        if (insertion < static_cast<int>(m_views.size())) {
            dividerX = m_views[std::size_t(insertion)]->x();
        } else {
            dividerX = m_views.back()->x() + m_views.back()->width() - edge;
        }
        // The layout of the blocks may still be animating: use where they will stand.
        const auto edges = [&] {
            std::vector<std::uint32_t> beats;
            for (VXTrackItemView* v : m_views) beats.push_back(v->trackItem()->beatCount());
            return m_metrics.blockEdges(beats);
        }();
        // edges holds one more entry than there are blocks. With edges [0, 120, 200], insertion 1
        // puts the divider at 120, and insertion 2 (after the last block) at 200 minus the edge
        // zone.
        dividerX = insertion < static_cast<int>(m_views.size()) ? edges[std::size_t(insertion)]
                                                                : edges.back() - edge;
        // The divider is centred on the block body, one point higher.
        const double bodyCentre = top + VXTrackItemView::bodyHeight() / 2.0;
        // Before the first block the marker would be cut in half by the strip's start.
        dividerX = std::max(dividerX, m_divider->width() / 2.0);
        m_divider->setFrame(QRectF(dividerX - m_divider->width() / 2.0,
                                   bodyCentre - m_divider->height() / 2.0 - 1.0, m_divider->width(),
                                   m_divider->height()));
        m_divider->start();
        m_divider->raise();
        VXAnimator::fade(m_divider, 1.0, seconds);
        if (copying) {
            const QSizeF paste = m_pasteButton->frame().size();
            // The paste button overlaps the divider's right edge by 5 points and sits 2 points
            // below its centre.
            m_pasteButton->setFrame(
                QRectF(m_divider->frame().right() - 5.0,
                       m_divider->frame().center().y() - paste.height() / 2.0 + 2.0, paste.width(),
                       paste.height()));
            m_pasteButton->raise();
            VXAnimator::fade(m_pasteButton, 1.0, animated ? kLookSeconds : 0.0);
        } else {
            VXAnimator::fade(m_pasteButton, 0.0, seconds);
        }
    }

    // 4. Zoom: offsets change coordinates once per change of zoom state.
    if (m_mustZoom) {
        m_strip->setScale(m_metrics.zoom());
        if (!m_hasZoomed) {
            m_appliedZoom = m_metrics.zoom();
            m_strip->setContentOffset(m_strip->contentOffset() * m_appliedZoom);
            m_playHeadX *= m_appliedZoom;
            m_hasZoomed = true;
        }
        // When the paste button shows, or is about to, and its right edge lies past the visible
        // area, the strip scrolls on by one button width.
        if (m_pasteButton->alpha() > 0.0 || (insertion != -1 && copying)) {
            const double right = m_pasteButton->frame().right();
            if (right > m_strip->contentOffset() + screenWidth())
                m_strip->setContentOffset(m_strip->contentOffset() + m_pasteButton->width());
        }
    } else {
        m_strip->setScale(1.0);
        if (m_hasZoomed) {
            m_strip->setContentOffset(m_strip->contentOffset() / m_appliedZoom);
            m_playHeadX /= m_appliedZoom;
            m_hasZoomed = false;
        }
    }
    // The play head spans the strip's full height at its possibly rescaled x.
    m_progressBar->setFrame(QRectF(m_playHeadX, 0, 1, m_strip->height()));

    // 5. Room for one more standard block; the play head over everything.
    m_strip->setContentWidth(m_metrics.contentWidth(blocksWidth, screenWidth()));
    m_progressBar->raise();

    // 6. A selected block is brought to the middle of the screen.
    if (VXTrackItemView* selected = selectedTrackItem()) {
        const auto index = indexOf(*selected);
        std::vector<std::uint32_t> beats;
        for (VXTrackItemView* v : m_views) beats.push_back(v->trackItem()->beatCount());
        const auto edges = m_metrics.blockEdges(beats);
        const double left = edges[std::size_t(index)];
        const double width = edges[std::size_t(index) + 1] - left;
        m_strip->setContentOffset(TimelineMetrics::centredOffset(
            left, width, screenWidth(),
            LayoutEngine::convertWithDimension(100, LayoutBorder::Left)));
        m_strip->setScrollEnabled(copying);
    } else {
        m_strip->setScrollEnabled(true);
    }
    // Only a marquee that already exists is refreshed here; apply creates it.
    if (m_marquee && copying) updateCopyingBlocks();
    // Runs after every offset and width change above.
    refreshVisibleRange();
}

// Each block takes the editor's look for its index; alpha fades only when it differs, while
// selection and copying states are set directly.
void VXTrackContentViewController::applyLooks(bool animated) {
    const double seconds = animated ? kLookSeconds : 0.0;
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        VXTrackItemView* view = m_views[i];
        const TimelineEditor::BlockLook look = m_editor->lookAt(i);
        if (view->alpha() != look.alpha) VXAnimator::fade(view, look.alpha, seconds);
        view->setSelected(look.selected);
        view->setCopying(look.copying);
    }
}

void VXTrackContentViewController::updateCopyingBlocks() {
    const int start = m_editor->selectionStartIndex();
    const int end = m_editor->selectionEndIndex();
    // The range must satisfy 0 <= start <= end < block count; otherwise any marquee is scheduled
    // for deletion and nothing is drawn.
    if (start < 0 || end < start || end >= static_cast<int>(m_views.size())) {
        if (m_marquee) m_marquee->deleteLater();
        return;
    }
    if (!m_marquee) {
        // Created on the first valid range and reused afterwards.
        m_marquee = new VXMarqueeView(QRectF(), 2.0, false, m_strip->contentView());
        m_marquee->show();
    }
    m_marquee->lower();
    std::vector<std::uint32_t> beats;
    for (VXTrackItemView* v : m_views) beats.push_back(v->trackItem()->beatCount());
    const auto edges = m_metrics.blockEdges(beats);
    // The right bound is the edge after the last selected block; for the track's last block the
    // edge zone is taken off, as for the divider.
    double right = edges[std::size_t(end) + 1];
    if (end + 1 == static_cast<int>(m_views.size())) right -= m_metrics.edgeZone();
    const double top = blockTop();
    // Two points around the blocks: their bodies, and the type strips where a fill or an
    // ending in the range shows one.
    bool typeStrips = false;
    // Any block whose type lies between kBlockTypeFillA and kBlockTypeEnding makes the marquee
    // tall enough for the type strips.
    for (int i = start; i <= end; ++i) {
        const int type = m_views[std::size_t(i)]->trackItem()->blockType();
        typeStrips = typeStrips || (type >= kBlockTypeFillA && type <= kBlockTypeEnding);
    }
    const double height =
        typeStrips ? VXTrackItemView::viewHeight() : VXTrackItemView::bodyHeight();
    // Example: edges 120 to 200 with a body height of 80 give a frame at x 118, width 84, height
    // 84.
    m_marquee->setFrame(QRectF(edges[std::size_t(start)] - 2.0, top - 2.0,
                               right - edges[std::size_t(start)] + 4.0, height + 4.0));
    // Under the blocks, over the strip.
    m_marquee->stackUnder(m_views.front());
}

// Views are synced first so looks and layout cover the editor's current items. When copying ends,
// the marquee pointer is cleared before the fade, so a new copy creates a fresh marquee while the
// old one fades and deletes itself.
void VXTrackContentViewController::apply(TimelineEditor::Layout result) {
    syncViews();
    if (!m_editor->isCopying() && m_marquee) {
        QPointer<VXMarqueeView> marquee = m_marquee;
        m_marquee = nullptr;
        VXAnimator::fade(marquee, 0.0, kLookSeconds, [marquee] {
            if (marquee) marquee->deleteLater();
        });
    }
    if (m_editor->isCopying()) updateCopyingBlocks();
    switch (result) {
        case TimelineEditor::Layout::None:
            applyLooks(true);
            break;
        case TimelineEditor::Layout::Plain:
            layoutAnimated(false);
            break;
        case TimelineEditor::Layout::Animated:
            layoutAnimated(true);
            break;
    }
}

// The button fades out at once; the editor then performs the paste and its Layout result is
// applied.
void VXTrackContentViewController::pasteButtonPressed() {
    VXAnimator::fade(m_pasteButton, 0.0, kLookSeconds);
    apply(m_editor->pasteButtonPressed());
}

}  // namespace korvane
