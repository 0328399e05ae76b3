/*
 * Builds a mixer channel strip and maps its fader level to a knob position: the knob's bottom edge
 * lies at trackBottom minus level times the track's length, in points scaled by m_scale. Drags,
 * wheel steps, arrow keys and moveFader change the level as a user would and tell the delegate.
 * setVolumeLevel, setMute and setSolo change it silently. The background, slot, ticks and title
 * are painted once into m_staticLayer, which is redrawn only after a title change or a new pixel
 * ratio. The knob, meter, buttons and veil are child views drawn above it.
 */
#include "ui/mixer/VXMixSlider.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAccessible.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/mixer/MixMeterView.h"
#include "ui/mixer/MixerResources.h"
#include "ui/mixer/VXMixSliderDelegate.h"

namespace korvane {
namespace {

// An arrow key moves the fader 5 per cent per press, more than a wheel notch's kNudge of 2 per
// cent.
constexpr double kKeyStep = 0.05;
// The held peak falls by this much each meter refresh (about 0.6 a second at 50 refreshes).
constexpr double kPeakFall = 0.012;

// These are design-point positions inside the strip, before scaling; px() applies m_scale to them.
double slotX() { return LayoutEngine::pick(49, 30); }
double meterX() { return LayoutEngine::pick(100, 61); }
double inset() { return LayoutEngine::pick(4, 2); }
double titleMargin() { return LayoutEngine::pick(5, 3); }

}  // namespace

double VXMixSlider::trackTop() { return LayoutEngine::pick(136, 72); }
double VXMixSlider::trackBottom() { return LayoutEngine::pick(460, 235); }
QSizeF VXMixSlider::designSize() {
    return QSizeF(LayoutEngine::pick(130, 80), LayoutEngine::pick(530, 278));
}

VXMixSlider::VXMixSlider(double scale, QWidget* parent) : VXView(parent), m_scale(scale) {
    // The mixer artwork is linked in before any of the images below are looked up.
    initMixerResources();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeVerCursor);
    const QSizeF size = designSize() * scale;
    resize(static_cast<int>(std::round(size.width())), static_cast<int>(std::round(size.height())));
    auto& images = VXImageCache::instance();

    const QSizeF knob = images.sizeOfImageNamed(QStringLiteral("FaderKnob.png")) * scale;
    m_meter = new MixMeterView(this);
    const double lightWidth =
        images.sizeOfImageNamed(QStringLiteral("MeterLightGreen.png")).width() * scale;
    // The meter is centred on meterX and runs from one knob height above trackTop down to
    // trackBottom. This is the whole span the knob covers between level 1 and level 0.
    m_meter->setFrame(QRectF(px(meterX()) - lightWidth / 2, px(trackTop()) - knob.height(),
                             lightWidth, px(trackBottom()) - px(trackTop()) + knob.height()));

    m_knob = new VXImageView(QStringLiteral("FaderKnob.png"), this);
    m_knob->setUserInteractionEnabled(false);
    m_knob->setFrame(QRectF(QPointF(), knob));

    const QSizeF button = images.sizeOfImageNamed(QStringLiteral("StripButton.png")) * scale;
    const double gap = px(LayoutEngine::pick(6, 4));
    const double buttonTop = px(trackBottom() + LayoutEngine::pick(16, 9));
    // The two buttons plus the gap are centred in the strip. For example, a width of 130, buttons
    // 50 wide and a gap of 6 give a left edge of 12.
    const double left = (width() - 2 * button.width() - gap) / 2.0;
    auto makeButton = [&](const QString& title, const QString& on, double x) {
        auto* b = new VXButton(this);
        b->setBackgroundImage(VXButton::State::Normal, QStringLiteral("StripButton.png"));
        b->setBackgroundImage(VXButton::State::Selected, on);
        b->setTitle(title);
        b->setTitleFont(VXFonts::dinCondBold(LayoutEngine::pick(17, 10) * scale));
        b->setFrame(QRectF(QPointF(x, buttonTop), button));
        return b;
    };
    m_muteButton = makeButton(QStringLiteral("MUTE"), QStringLiteral("MuteButtonOn.png"), left);
    m_muteButton->setHelp(tr("Mute"), QStringLiteral("M"));
    m_soloButton = makeButton(QStringLiteral("SOLO"), QStringLiteral("SoloButtonOn.png"),
                              left + button.width() + gap);
    m_soloButton->setHelp(tr("Solo"), QStringLiteral("S"));
    m_muteButton->setToggle(true);
    m_soloButton->setToggle(true);
    // Taps go through muteButtonPressed and soloButtonPressed, which keep the two buttons
    // exclusive and report to the delegate.
    connect(m_muteButton, &VXButton::tapped, this, &VXMixSlider::muteButtonPressed);
    connect(m_soloButton, &VXButton::tapped, this, &VXMixSlider::soloButtonPressed);

    // The veil covers the whole strip, takes no input and stays hidden until setEnabled(false).
    m_veil = new VXView(this);
    m_veil->setObjectName(QStringLiteral("veil"));
    m_veil->setBackgroundColor(QColor(0, 0, 0, 150));
    m_veil->setCornerRadius(px(LayoutEngine::pick(10, 5)));
    m_veil->setFrame(QRectF(rect()));
    m_veil->setUserInteractionEnabled(false);
    m_veil->hide();

    // A double tap asks the delegate for the usual level, and only while the strip is enabled.
    addGesture(VXGestureKind::DoubleTap, [this](VXGestureRecognizer&, const VXGesture&) {
        if (m_enabled && m_delegate) m_delegate->mixSliderWantsReset(*this);
    });
    // The knob starts at level 0, with its bottom edge on trackBottom.
    placeKnob(px(trackBottom()));
    setToolTip(tr("Drag, scroll or use Up / Down; double-click for the usual level"));
}

// ---- state ----

void VXMixSlider::setTitle(const QString& title) {
    // The title is stored in upper case, which is also the form renderStaticLayer compares with
    // "EMPTY". The accessible names keep the caller's spelling. Clearing m_staticLayer makes the
    // next paint redraw the title.
    m_title = title.toUpper();
    setAccessibleName(tr("%1 level").arg(title));
    m_muteButton->setAccessibleName(tr("Mute %1").arg(title));
    m_soloButton->setAccessibleName(tr("Solo %1").arg(title));
    fitTitle();
    m_staticLayer = QPixmap();
    update();
}

void VXMixSlider::fitTitle() {
    // Largest size that fits the strip's width on at most two lines, clear of its edges by a
    // little more than the inset, so a letter's ink past its advance is not cut at any scale.
    const QRectF box(0, 0, width() - 2 * px(inset() + titleMargin()), 1e6);
    double size = LayoutEngine::pick(40, 20) * m_scale;
    // Steps down one point at a time from the idiom's size times the scale. If nothing fits, the
    // loop stops at the first size not above 6.
    for (; size > 6; size -= 1) {
        const QFontMetricsF metrics(VXFonts::dinCondBold(size));
        const QRectF needed =
            metrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, m_title);
        bool wordsFit = true;
        // Word wrap cannot break inside a word, so a single word wider than the box would spill
        // past the edges even when the height test passes.
        for (const QString& word : m_title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            wordsFit = wordsFit && metrics.horizontalAdvance(word) <= box.width();
        if (wordsFit && needed.height() <= 2 * metrics.lineSpacing() + 0.5) break;
    }
    m_titleSize = size;
}

void VXMixSlider::placeKnob(double knobBottom, double seconds) {
    // Clamped to the track, so a drag past either end pins the knob at level 0 or 1.
    m_knobBottom = std::clamp(knobBottom, px(trackTop()), px(trackBottom()));
    QRectF frame = m_knob->frame();
    frame.moveBottom(m_knobBottom);
    frame.moveLeft(px(slotX()) - frame.width() / 2.0);
    // When the move is not animated, any glide still running is stopped first, so it cannot carry
    // the knob away from the frame just set.
    if (seconds > 0.0) {
        VXAnimator::move(m_knob, frame, seconds);
    } else {
        VXAnimator::stopAll(m_knob);
        m_knob->setFrame(frame);
    }
}

void VXMixSlider::setVolumeLevel(double level, double seconds) {
    // While disabled only 0 is accepted; setEnabled(false) relies on this to drop the fader.
    if (!m_enabled && level != 0.0) return;
    const double before = m_volumeLevel;
    m_volumeLevel = std::clamp(level, 0.0, 1.0);
    // The per-cent value matches what MixSliderAccessible reports, and it is sent only when the
    // level actually changed.
    if (m_volumeLevel != before)
        tellValueChanged(this, static_cast<int>(std::lround(m_volumeLevel * 100)));
    // With trackTop 136 and trackBottom 460 at scale 1, level 0.5 puts the knob's bottom edge at
    // 460 − 0.5 × 324 = 298.
    placeKnob(px(trackBottom()) - m_volumeLevel * (px(trackBottom()) - px(trackTop())), seconds);
}

void VXMixSlider::setAudioLevel(double level) {
    if (!m_enabled) return;
    // A NaN or infinite level counts as silence.
    m_audioLevel = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
    // The held peak jumps up at once to a louder level and otherwise sinks by kPeakFall per call.
    m_peak = std::max(m_audioLevel, m_peak - kPeakFall);
    // Light k is lit exactly when k < value × 12.
    const int lit = static_cast<int>(std::ceil(m_audioLevel * MixMeterView::kLightCount));
    // For example, a peak of 0.5 gives ceil(6) − 1 = 5, the top lit light, so the meter draws no
    // ring. If the audio then falls to 0.3, four lights are lit, the peak decays to 0.488 and
    // still gives 5, so the ring appears above the lit lights.
    const int peak =
        m_peak > 0.0 ? static_cast<int>(std::ceil(m_peak * MixMeterView::kLightCount)) - 1 : -1;
    m_meter->setLights(std::clamp(lit, 0, MixMeterView::kLightCount), peak);
}

int VXMixSlider::litLightCount() const { return m_meter->litCount(); }

void VXMixSlider::setEnabled(bool enabled) {
    // State is cleared directly rather than through setMute, setSolo or setAudioLevel, which all
    // ignore a disabled strip. The veil is raised above the other children. Re-enabling brings
    // back only input and focus; the level stays at 0 and the title is unchanged.
    if (!enabled) {
        m_veil->show();
        m_veil->raise();
        m_muteButton->setSelected(false);
        m_soloButton->setSelected(false);
        m_touched = false;
        m_audioLevel = 0.0;
        m_peak = 0.0;
        m_meter->setLights(0, -1);
        m_enabled = false;
        setVolumeLevel(0.0);
        setUserInteractionEnabled(false);
        setFocusPolicy(Qt::NoFocus);
        clearFocus();
    } else {
        m_enabled = true;
        m_veil->hide();
        setUserInteractionEnabled(true);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void VXMixSlider::setMute(bool mute) {
    if (m_enabled) m_muteButton->setSelected(mute);
}

void VXMixSlider::setSolo(bool solo) {
    if (m_enabled) m_soloButton->setSelected(solo);
}

bool VXMixSlider::mute() const { return m_muteButton->isSelected(); }
bool VXMixSlider::solo() const { return m_soloButton->isSelected(); }

// Mute and solo are exclusive: pressing one turns the other off, then flips its own state, and the
// delegate hears the new state.
void VXMixSlider::muteButtonPressed() {
    if (!m_enabled) return;
    m_soloButton->setSelected(false);
    m_muteButton->setSelected(!m_muteButton->isSelected());
    if (m_delegate) m_delegate->mixSliderDidMute(*this, m_muteButton->isSelected());
}

void VXMixSlider::soloButtonPressed() {
    if (!m_enabled) return;
    m_muteButton->setSelected(false);
    m_soloButton->setSelected(!m_soloButton->isSelected());
    if (m_delegate) m_delegate->mixSliderDidSolo(*this, m_soloButton->isSelected());
}

// ---- input ----

void VXMixSlider::dragTo(double knobBottom) {
    // placeKnob clamps the position first, so the level worked out from m_knobBottom always lies
    // between 0 and 1.
    placeKnob(knobBottom);
    const double top = px(trackTop());
    const double bottom = px(trackBottom());
    m_volumeLevel = (bottom - m_knobBottom) / (bottom - top);
    if (m_delegate) m_delegate->mixSliderDidChangeValue(*this, m_volumeLevel);
}

bool VXMixSlider::pointerEvent(const VXPointerEvent& event) {
    if (!m_enabled) return false;
    // The base class sees every event first so that the double-tap gesture is still recognised.
    VXView::pointerEvent(event);  // the double tap
    switch (event.phase) {
        case VXPointerPhase::Began:
            if (event.points.isEmpty()) return false;
            // Touched from the first contact, so a refresh never moves the fader under the
            // finger; the knob follows from the first movement, without a dead zone.
            m_touched = true;
            m_dragMoved = false;
            m_dragStartY = event.points.first().y();
            m_dragStartKnob = m_knobBottom;
            placeKnob(m_knobBottom);  // ends a glide where it is heading
            break;
        case VXPointerPhase::Moved:
            if (!m_touched || event.points.isEmpty()) break;
            m_dragMoved = true;
            // The move is relative: the knob shifts by the pointer's vertical travel, and y grows
            // downward. Starting at 298, a drag 30 down gives 328, which is level (460 − 328) /
            // 324 ≈ 0.41.
            dragTo(m_dragStartKnob + event.points.first().y() - m_dragStartY);
            break;
        case VXPointerPhase::Ended:
            // Only a press that moved reports its final position again; a plain tap leaves the
            // level alone.
            if (m_touched && m_dragMoved) dragTo(m_knobBottom);
            m_touched = false;
            break;
        case VXPointerPhase::Cancelled:
            m_touched = false;
            break;
    }
    // While enabled, every pointer event is consumed, including one that starts with no points.
    return true;
}

void VXMixSlider::nudge(double delta) { moveFader(m_volumeLevel + delta); }

// setVolumeLevel clamps the level, so a nudge of 0.05 from 0.99 lands on 1.0 and the delegate is
// told 1.0.
void VXMixSlider::moveFader(double level) {
    if (!m_enabled) return;
    setVolumeLevel(level);
    if (m_delegate) m_delegate->mixSliderDidChangeValue(*this, m_volumeLevel);
}

void VXMixSlider::wheelEvent(QWheelEvent* event) {
    // The wheel is ignored during a drag so it cannot fight the finger.
    if (!m_enabled || m_touched) {
        event->ignore();
        return;
    }
    // A standard notch reports 120, so each notch moves the fader by kNudge; high-resolution
    // wheels give fractions of a step.
    nudge(event->angleDelta().y() / 120.0 * kNudge);
    event->accept();
}

void VXMixSlider::keyPressEvent(QKeyEvent* event) {
    // With Ctrl or Alt held, or while disabled, keys go to the base class untouched.
    if (!m_enabled || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        VXView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_M:
            muteButtonPressed();
            break;
        case Qt::Key_S:
            soloButtonPressed();
            break;
        case Qt::Key_Up:
            nudge(kKeyStep);
            break;
        case Qt::Key_Down:
            nudge(-kKeyStep);
            break;
        default:
            VXView::keyPressEvent(event);
            return;
    }
    event->accept();
}

void VXMixSlider::focusInEvent(QFocusEvent* event) {
    VXView::focusInEvent(event);
    // The repaint adds or removes the focus ring drawn in paint.
    update();
}

void VXMixSlider::focusOutEvent(QFocusEvent* event) {
    VXView::focusOutEvent(event);
    update();
}

// ---- drawing ----

void VXMixSlider::renderStaticLayer() {
    // The pixmap has the device pixel ratio's size in pixels and is painted with a scaled painter,
    // so it covers the strip's size in points.
    const qreal ratio = VXImageCache::instance().devicePixelRatio();
    m_staticLayer = QPixmap((QSizeF(size()) * ratio).toSize());
    m_staticLayer.fill(Qt::transparent);
    // Scaled like the window's painter rather than drawn into a pixmap of that ratio: below a
    // ratio of 1 a pixmap's painter lays text out at full size, and the title ran off the strip.
    QPainter p(&m_staticLayer);
    p.scale(ratio, ratio);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto& images = VXImageCache::instance();
    const QRectF bounds(rect());
    images.draw(p, QStringLiteral("MixerStripBackground.png"), bounds.adjusted(1, 0, -1, 0));

    // The slot the knob's centre travels along, with a scale beside it.
    const double knobHalf = m_knob->height() / 2.0;
    // The knob's half height is subtracted, so the slot and ticks follow the path of the knob's
    // centre rather than its bottom edge.
    const double top = px(trackTop()) - knobHalf;
    const double bottom = px(trackBottom()) - knobHalf;
    const double slotWidth = px(LayoutEngine::pick(8, 5));
    const double pad = px(LayoutEngine::pick(8, 4));
    images.draw(p, QStringLiteral("FaderTrack.png"),
                QRectF(px(slotX()) - slotWidth / 2, top - pad, slotWidth, bottom - top + 2 * pad));
    const double tickRight = px(slotX()) - m_knob->width() / 2.0 - px(LayoutEngine::pick(3, 2));
    // Eleven ticks mark tenths of the travel. Ticks 0, 5 and 10 are longer and brighter, and the +
    // 0.5 puts each one-pixel line on a pixel centre.
    for (int i = 0; i <= 10; ++i) {
        const double y = std::round(bottom - (bottom - top) * i / 10.0) + 0.5;
        const bool major = i % 5 == 0;
        const double length = px(major ? LayoutEngine::pick(12, 7) : LayoutEngine::pick(7, 4));
        p.setPen(QPen(QColor(255, 255, 255, major ? 90 : 45), 1.0));
        p.drawLine(QPointF(tickRight - length, y), QPointF(tickRight, y));
    }

    if (!m_title.isEmpty()) {
        p.setFont(VXFonts::dinCondBold(m_titleSize));
        // Strips the controller marks "EMPTY" get the secondary text colour.
        p.setPen(m_title == QLatin1String("EMPTY") ? VXStagePalette::textSecondary()
                                                   : VXStagePalette::text());
        // The title box ends just above the knob's highest position, that is, one knob height over
        // trackTop.
        const double titleBottom = px(trackTop()) - m_knob->height() - px(LayoutEngine::pick(6, 3));
        p.drawText(QRectF(px(inset()), px(LayoutEngine::pick(6, 3)), width() - 2 * px(inset()),
                          titleBottom - px(LayoutEngine::pick(6, 3))),
                   Qt::AlignCenter | Qt::TextWordWrap, m_title);
    }
    p.end();
    // The ratio is set after painting, so drawing the pixmap at the origin maps it back to the
    // strip's size in points.
    m_staticLayer.setDevicePixelRatio(ratio);
}

void VXMixSlider::paint(QPainter& painter) {
    // The layer is also rebuilt when the image cache's pixel ratio no longer matches the ratio it
    // was drawn at.
    if (m_staticLayer.isNull() ||
        m_staticLayer.devicePixelRatio() != VXImageCache::instance().devicePixelRatio())
        renderStaticLayer();
    painter.drawPixmap(QPointF(), m_staticLayer);
    // The focus ring is drawn over the cached layer rather than into it, so gaining or losing
    // focus needs no re-render.
    if (hasFocus()) {
        painter.setPen(QPen(VXStagePalette::accent(), px(LayoutEngine::pick(2, 1.5))));
        painter.setBrush(Qt::NoBrush);
        const double r = px(LayoutEngine::pick(10, 5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
}

}  // namespace korvane
