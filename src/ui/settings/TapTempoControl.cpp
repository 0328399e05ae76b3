/*
 * Turns two kinds of tap into a tempo: the T key anywhere in the window, and tap gestures on the
 * tempo bar that count only while `tempoEditing` answers true. Both go through tap(), which times
 * each tap on the run loop's clock and, once the tap timer yields a tempo, sets the service's
 * speed factor against the current style's own tempo and then calls `changed`.
 */
#include "ui/settings/TapTempoControl.h"

#include <QShortcut>
#include <QWidget>

#include "model/VXStyle.h"
#include "platform/RunLoop.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/VXView.h"

namespace korvane {

TapTempoControl::TapTempoControl(VXBackingTrackService& service, RunLoop& loop, QWidget* window,
                                 VXView* tempoBar, std::function<bool()> tempoEditing,
                                 std::function<void()> changed, QObject* parent)
    : QObject(parent),
      m_service(service),
      m_loop(loop),
      m_tempoEditing(std::move(tempoEditing)),
      m_changed(std::move(changed)) {
    if (window) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_T), window);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this] { tap(); });
    }
    if (tempoBar) {
        tempoBar->addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture&) {
            // A missing `tempoEditing` callback means bar taps are ignored.
            if (m_tempoEditing && m_tempoEditing()) tap();
        });
    }
}

bool TapTempoControl::tap() {
    // The tap is recorded even when it yields no tempo yet.
    const auto bpm = m_taps.tap(m_loop.now());
    const VXStyle* style = m_service.currentStyle();
    // No tempo change without a loaded style, since the factor needs the style's tempo.
    if (!bpm || style == nullptr) return false;
    m_service.setSpeedFactor(TapTempo::speedFor(*bpm, static_cast<double>(style->bpm())));
    if (m_changed) m_changed();
    return true;
}

}  // namespace korvane
