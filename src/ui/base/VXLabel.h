#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

// Text drawn with the view's alpha. Lets touches through unless told otherwise.
// Main thread only.
class VXLabel : public VXView {
    Q_OBJECT
  public:
    explicit VXLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_color; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    // Shrinks the font (down to half) when the text is wider than the view, then elides it.
    void setAdjustsFontSizeToFit(bool adjusts);
    // The size the text needs on one or more lines.
    QSizeF textSize() const;
    // Resizes the view to its text, keeping its top-left corner.
    void sizeToFit();

  protected:
    void paint(QPainter& painter) override;

  private:
    void paintFace(QPainter& painter);

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_adjusts = false;
    // Labels ride the scrolling strip: text is laid out once per change, not once per frame.
    VXFaceCache m_face;
};

}  // namespace korvane
