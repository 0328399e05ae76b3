#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <map>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

// One line of text that changes on every frame, such as the running time under the play head.
// Each character's picture is kept, and the text is drawn as a row of them at the advances
// the font gives each character: no frame lays out or shapes text. Without kerning, which for
// the tabular figures and colons of a clock is how the font sets them anyway. The line is
// centred vertically. Main thread only.
class VXClockLabel : public VXView {
    Q_OBJECT
  public:
    explicit VXClockLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setTextColor(const QColor& color);
    // Left, centred or right; the vertical part is ignored.
    void setAlignment(Qt::Alignment alignment);

  protected:
    void paint(QPainter& painter) override;

  private:
    void forgetCharacters();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    std::map<char16_t, VXFaceCache> m_characters;
};

}  // namespace korvane
