#pragma once

#include <QObject>
#include <functional>

#include "platform/midi/TapTempo.h"

class QWidget;

namespace korvane {

class VXBackingTrackService;
class RunLoop;
class VXView;

// Tap tempo on the screen: the key T anywhere in the window, and taps on the tempo bar while the
// tempo is being set. Taps are timed by the main loop's clock; four or more set the speed.
// Main thread only.
class TapTempoControl : public QObject {
    Q_OBJECT
  public:
    // `tempoEditing` says whether the tempo bar is showing; `changed` hears each new tempo.
    TapTempoControl(VXBackingTrackService& service, RunLoop& loop, QWidget* window,
                    VXView* tempoBar, std::function<bool()> tempoEditing,
                    std::function<void()> changed, QObject* parent);

    // One tap now; true when it set the tempo.
    bool tap();

  private:
    VXBackingTrackService& m_service;
    RunLoop& m_loop;
    std::function<bool()> m_tempoEditing;
    std::function<void()> m_changed;
    TapTempo m_taps;
};

}  // namespace korvane
