#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

// A paragraph of text wrapped over as many lines as the view's width needs. Lets touches
// through. Main thread only.
class WrappedTextView : public VXView {
    Q_OBJECT
  public:
    explicit WrappedTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    // Height the text needs at `width` points.
    double heightForWidth(double width) const;

  protected:
    void paint(QPainter& painter) override;

  private:
    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
};

}  // namespace korvane
