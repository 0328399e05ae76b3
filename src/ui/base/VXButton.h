#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

// A button drawn from the application's artwork: a background and an icon per state (normal,
// highlighted while pressed, selected), an optional title, and a tap that works by touch and
// mouse alike. A keyboard shortcut given here is shown in the tooltip. Main thread only.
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

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    // Makes the button as large as its normal background (or its icon, without one).
    void sizeToFit();

    // Tooltip text with the key shown after it, e.g. "Play / pause (Space)".
    void setHelp(const QString& text, const QString& key = {});

    // A tap as a user would do it, for keys and tests.
    void sendTap() { emit tapped(); }

  signals:
    void tapped();

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;

  private:
    State displayState() const;
    QString pick(const QString (&names)[3], State state) const;

    QString m_backgrounds[3];
    QString m_images[3];
    QString m_titles[3];
    QFont m_titleFont;
    QColor m_titleColor = Qt::white;
    qreal m_imageScale = 1.0;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_pressInside = false;
    QPointF m_pressOrigin;  // where the button stood in its window when pressed
};

}  // namespace korvane
