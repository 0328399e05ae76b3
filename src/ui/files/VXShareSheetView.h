#pragma once

#include <QString>
#include <vector>

#include "ui/base/VXView.h"
#include "ui/files/FilesContext.h"

namespace korvane {

class VXButton;

// The share sheet of this desktop for one file: save a copy in a chosen folder (asking before
// it replaces a file there), open it with the default application, show it in the file
// manager, or e-mail it. Shown over the host screen like an alert; Escape or the close button
// dismisses it. Main thread only.
class VXShareSheetView : public VXView {
    Q_OBJECT
  public:
    enum Action { kSaveCopy = 0, kOpen = 1, kShowInFolder = 2, kEmail = 3 };

    // Presents the sheet for `file` over `context.host`.
    static VXShareSheetView* present(const FilesContext& context, const QString& file);

    const QString& file() const { return m_file; }
    VXButton* button(Action action) const { return m_buttons.at(static_cast<std::size_t>(action)); }
    void trigger(Action action);
    void dismiss();
    // The sheet showing over `host` now, if any.
    static VXShareSheetView* visibleOn(const QWidget* host);

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    VXShareSheetView(FilesContext context, QString file);
    void saveCopy();
    void copyInto(const QString& folder);
    void showInFolder();
    void email();

    FilesContext m_c;
    QString m_file;
    QRectF m_panel;
    std::vector<VXButton*> m_buttons;
    VXButton* m_close = nullptr;
    bool m_dismissed = false;
};

}  // namespace korvane
