#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

// One entry of a key selector wheel: a transparent button showing its title, light grey
// normally, white while it is the wheel's selected entry and dim grey while disabled. It is
// sized to its title; the wheel owns its place and its alpha. Main thread only.
class VXToggleButton : public VXView {
    Q_OBJECT
  public:
    // The light grey of an entry that is not selected (white level 0.733).
    static QColor normalTitleColor() { return QColor::fromRgbF(0.733f, 0.733f, 0.733f); }
    // The grey of a disabled entry (white level 0.3).
    static QColor disabledTitleColor() { return QColor::fromRgbF(0.3f, 0.3f, 0.3f); }

    // `showToggle` would add a lamp; the wheels use none.
    VXToggleButton(const QString& title, bool showToggle, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isEnabled() const { return m_enabled; }
    // Disabled entries draw their title in the disabled grey.
    void setEnabled(bool enabled);
    // The colour of the title while not selected; selected titles are white.
    void setTitleColor(const QColor& color);
    QColor titleColor() const;

  protected:
    void paint(QPainter& painter) override;

  private:
    QString m_title;
    QFont m_font;
    QColor m_color;
    int m_tag = 0;
    bool m_selected = false;
    bool m_enabled = true;
    bool m_showToggle = false;
};

}  // namespace korvane
