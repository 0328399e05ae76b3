#pragma once

#include <QPixmap>
#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

class MixMeterView;
class VXButton;
class VXImageView;
class VXMixSliderDelegate;

// One channel strip of the mixer: the channel's name, a fader, a twelve-light power meter and
// mute and solo buttons; a dark veil covers it while disabled. The fader follows the finger or
// mouse from the first movement, the wheel moves it in small steps, and with the keyboard focus
// M and S press mute and solo and Up / Down nudge the fader. Laid out in the idiom's design
// points times `scale`. Main thread only.
class VXMixSlider : public VXView {
    Q_OBJECT
  public:
    // The fader's travel: where the knob's bottom edge lies at level 1 and at level 0, in
    // design points before scaling.
    static double trackTop();
    static double trackBottom();
    static double trackLength() { return trackBottom() - trackTop(); }
    // Size of a strip before scaling.
    static QSizeF designSize();
    // A step of the wheel and the arrow keys.
    static constexpr double kNudge = 0.02;

    explicit VXMixSlider(double scale = 1.0, QWidget* parent = nullptr);

    void setDelegate(VXMixSliderDelegate* delegate) { m_delegate = delegate; }
    double scale() const { return m_scale; }

    // ---- the strip's state ----
    void setTitle(const QString& title);
    const QString& title() const { return m_title; }
    // Fader position 0 to 1; ignored while disabled unless 0.
    void setVolumeLevel(double level) { setVolumeLevel(level, 0.0); }
    // The same, the knob gliding there over `seconds`.
    void setVolumeLevel(double level, double seconds);
    double volumeLevel() const { return m_volumeLevel; }
    // Meter value; ignored while disabled.
    void setAudioLevel(double level);
    double audioLevel() const { return m_audioLevel; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isTouched() const { return m_touched; }
    // Silent: the delegate hears nothing. Only while enabled.
    void setMute(bool mute);
    void setSolo(bool solo);
    bool mute() const;
    bool solo() const;

    // The fader moved to `level` as by hand: the delegate hears it. Only while enabled.
    void moveFader(double level);
    // ---- what the buttons do (also M and S) ----
    void muteButtonPressed();
    void soloButtonPressed();

    // ---- parts, for tests and screenshots ----
    VXButton* muteButton() const { return m_muteButton; }
    VXButton* soloButton() const { return m_soloButton; }
    MixMeterView* meterView() const { return m_meter; }
    VXImageView* knobView() const { return m_knob; }
    VXView* veilView() const { return m_veil; }
    int litLightCount() const;
    // The font size the title was fitted at.
    double titlePointSize() const { return m_titleSize; }
    // Where the knob's bottom edge lies now, in the strip's points.
    double knobBottom() const { return m_knobBottom; }
    // The knob's bottom edge at level 0 / 1 in the strip's (scaled) points.
    double scaledTrackBottom() const { return trackBottom() * m_scale; }
    double scaledTrackTop() const { return trackTop() * m_scale; }

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void placeKnob(double knobBottom, double seconds = 0.0);
    void dragTo(double knobBottom);
    void nudge(double delta);
    void fitTitle();
    void renderStaticLayer();
    double px(double designPoints) const { return designPoints * m_scale; }

    VXMixSliderDelegate* m_delegate = nullptr;
    double m_scale = 1.0;
    QString m_title;
    double m_titleSize = 0.0;
    double m_volumeLevel = 0.0;
    double m_audioLevel = 0.0;
    double m_peak = 0.0;
    bool m_enabled = true;
    bool m_touched = false;
    bool m_dragMoved = false;
    double m_dragStartY = 0.0;
    double m_dragStartKnob = 0.0;
    double m_knobBottom = 0.0;

    VXImageView* m_knob = nullptr;
    MixMeterView* m_meter = nullptr;
    VXButton* m_muteButton = nullptr;
    VXButton* m_soloButton = nullptr;
    VXView* m_veil = nullptr;
    QPixmap m_staticLayer;
};

}  // namespace korvane
