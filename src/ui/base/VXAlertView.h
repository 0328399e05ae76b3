#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;

// An alert over the whole host screen, dimmed to 40 % black: a title, a message and buttons
// side by side (cancel first, index 0), or one above the other (cancel last) when a row would
// not fit the screen. Any button dismisses it and reports its index; Escape
// answers the cancel button and Return the last one. Main thread only.
class VXAlertView : public VXView {
    Q_OBJECT
  public:
    using Handler = std::function<void(int buttonIndex)>;

    VXAlertView(const QString& title, const QString& message, const QString& cancelTitle,
                const QStringList& otherTitles, VXView* host);

    // Fades in over the host; `handler` hears the answer once.
    void show(Handler handler);
    // Answers as if button `index` was pressed.
    void dismiss(int index);

    const QString& title() const { return m_title; }
    const QString& message() const { return m_message; }
    int buttonCount() const { return static_cast<int>(m_buttons.size()); }
    VXButton* button(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    // The panel the title, message and buttons are drawn on (view points).
    const QRectF& panelRect() const { return m_panel; }
    // The alert showing over `host` now, if any.
    static VXAlertView* visibleOn(const QWidget* host);

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString m_title;
    QString m_message;
    QRectF m_panel;
    std::vector<VXButton*> m_buttons;
    Handler m_handler;
    QPointer<QWidget> m_focusBefore;
    bool m_answered = false;
};

}  // namespace korvane
