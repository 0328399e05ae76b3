#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/base/VXViewController.h"
#include "ui/files/FilesContext.h"

namespace korvane {

class VXButton;
class VXImageView;
class VXLabel;

// The common look of the file panels: the screen dimmed to 40 % black, the panel artwork
// centred, a close button in its top right corner and a white heading. Escape closes, a tap
// off the fields takes the focus from them, and while the panel holds the focus the editor's
// single-key shortcuts stay quiet. Main thread only.
class VXFilesPanel : public VXViewController {
    Q_OBJECT
  public:
    explicit VXFilesPanel(FilesContext context, QObject* parent = nullptr);

    // What the close button and Escape do.
    virtual void closeButtonPressed() = 0;
    // The widget that takes the keyboard when the panel is shown.
    virtual QWidget* initialFocus();
    // Where the keys were before the panel took them; they go back there when it closes.
    void setFocusBefore(QWidget* widget) { m_focusBefore = widget; }
    QWidget* focusBefore() const { return m_focusBefore; }

    VXButton* closeButton() const { return m_closeButton; }
    VXLabel* heading() const { return m_heading; }
    // The panel artwork's frame in the root view.
    QRectF panelFrame() const { return m_panelFrame; }

  protected:
    VXView* loadView() final;
    // Builds the panel's own views inside panelFrame().
    virtual void buildPanel() = 0;

    VXButton* makeButton(const QString& title);
    VXLabel* makeHeading(const QString& text, double top);
    // An alert over the panel; answers as VXAlertView does (cancel = 0).
    void askQuestion(const QString& title, const QString& message, const QString& cancel,
                     const QStringList& others, std::function<void(int)> answer);
    void report(const QString& phrase);
    void showMessage(const QString& text);
    VXView* root() const { return m_root; }

    FilesContext m_c;

  private:
    VXView* m_root = nullptr;
    VXImageView* m_background = nullptr;
    VXButton* m_closeButton = nullptr;
    VXLabel* m_heading = nullptr;
    QRectF m_panelFrame;
    QPointer<QWidget> m_focusBefore;
};

}  // namespace korvane
