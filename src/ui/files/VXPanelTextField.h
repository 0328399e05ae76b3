#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace korvane {

class VXView;

// A single-line field of the file panels: white text on white at 20 %, the display font, and
// no way to enter the nine characters a file name must not hold (typing or pasting text with
// one changes nothing). It follows the alpha of `fadeWith` so it fades with its panel; the
// alpha is painted, so the field draws the same at every scale of the stage. Main thread only.
class VXPanelTextField : public QLineEdit {
    Q_OBJECT
  public:
    VXPanelTextField(const QString& text, VXView* fadeWith, QWidget* parent);

    // Off: drawn without its background and not editable (a saved recording's name).
    void setEditable(bool editable);
    // The characters refused in titles and authors.
    static bool isForbidden(QChar c);
    static bool containsForbidden(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    class Validator : public QValidator {
      public:
        using QValidator::QValidator;
        State validate(QString& input, int& position) const override;
    };
    qreal alpha() const;
    void followAlpha();

    QPointer<VXView> m_fadeWith;
    bool m_editable = true;
};

}  // namespace korvane
