#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

class VXMarkerViewDelegate;

// The one-line comment field under a bar label. Drawn as text; a tap makes it editable in
// place (a line edit lives in it only while editing), and every change is put to the delegate
// first. Main thread only.
class VXMarkerView : public VXView {
    Q_OBJECT
  public:
    explicit VXMarkerView(QWidget* parent = nullptr);
    VXMarkerView(const QString& title, QWidget* parent);

    void setDelegate(VXMarkerViewDelegate* delegate) { m_delegate = delegate; }
    VXMarkerViewDelegate* delegate() const { return m_delegate; }
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // Starts editing when the delegate agrees; true when editing.
    bool beginEditing();
    // Ends editing, keeping the text; does nothing when not editing.
    void endEditing();
    bool isEditing() const { return m_editor != nullptr; }
    // While editing: types `text` as a user would, replacing the selection. False when the
    // delegate refused the change.
    bool typeText(const QString& text);

    static QSizeF defaultSize();

  protected:
    void paint(QPainter& painter) override;
    void paintFace(QPainter& painter) const;
    bool pointerEvent(const VXPointerEvent& event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keys typed into the comment: Esc cancels it; no plain key reaches a shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeEditor();

    VXMarkerViewDelegate* m_delegate = nullptr;
    QString m_text;
    VXFaceCache m_face;
    QPointer<QLineEdit> m_editor;
};

}  // namespace korvane
