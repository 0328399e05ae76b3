#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

#include "ui/base/VXView.h"

namespace korvane {

// A button drawn from the application's artwork: a background and an icon per state (normal,
// highlighted while pressed, selected), an optional title, and a tap that works by touch and
// mouse alike. A keyboard shortcut given here is shown in the tooltip; Tab reaches it and
// Return taps it. Main thread only.
class VXButton : public VXView {
    Q_OBJECT
  public:
    enum class State { Normal, Highlighted, Selected };

    explicit VXButton(QWidget* parent = nullptr);

    // Image names as VXImageCache knows them; an empty name clears. States without their own
    // image fall back to Normal (Highlighted falls back to Selected first).
    void setBackgroundImage(State state, const QString& name);
    void setImage(State state, const QString& name);
    void setTitle(State state, const QString& title);
    void setTitle(const QString& title) { setTitle(State::Normal, title); }
    void setTitleFont(const QFont& font);
    void setTitleColor(const QColor& color);
    // Icon drawn at this fraction of its size (1 by default).
    void setImageScale(qreal scale);

    // The normal title ("" without one).
    const QString& title() const { return m_titles[0]; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // A toggle shows its selection to a screen reader as checked (metronome, mute, solo).
    void setToggle(bool toggle) { m_toggle = toggle; }
    bool isToggle() const { return m_toggle; }
    bool isHighlighted() const { return m_highlighted; }
    // Makes the button as large as its normal background (or its icon, without one).
    void sizeToFit();

    // A button that also sets a number (the tempo knob): a screen reader shows it as a slider
    // with this value and sets it through `set`.
    struct Value {
        std::function<int()> current;
        std::function<int()> minimum;
        std::function<int()> maximum;
        std::function<void(int)> set;
    };
    void setValue(Value value) { m_value = std::move(value); }
    const std::optional<Value>& value() const { return m_value; }

    // Tooltip text with the key shown after it, e.g. "Play / pause (Space)".
    void setHelp(const QString& text, const QString& key = {});
    // The key given with the help ("" without one).
    const QString& helpKey() const { return m_helpKey; }

    // A tap as a user would do it, for keys and tests.
    void sendTap() { emit tapped(); }

  signals:
    void tapped();

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    // Tab reaches buttons (never a click: the screen's keys stay where they were); Return or
    // Enter taps the one with the focus, drawn with the amber ring.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    State displayState() const;
    QString pick(const QString (&names)[3], State state) const;

    QString m_backgrounds[3];
    QString m_images[3];
    QString m_titles[3];
    QFont m_titleFont;
    QColor m_titleColor = Qt::white;
    qreal m_imageScale = 1.0;
    QString m_helpKey;
    std::optional<Value> m_value;
    bool m_selected = false;
    bool m_toggle = false;
    bool m_highlighted = false;
    bool m_pressInside = false;
    QPointF m_pressOrigin;  // where the button stood in its window when pressed
};

}  // namespace korvane
