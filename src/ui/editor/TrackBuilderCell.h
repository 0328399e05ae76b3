#pragma once

#include <QString>
#include <functional>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;
class VXLabel;

// One row of the track builder: the section's number and name, where it lies in the song, and
// its copy, paste and delete buttons. The paste button asks for the paste menu. Main thread only.
class TrackBuilderCell : public VXView {
    Q_OBJECT
  public:
    using Callback = std::function<void(TrackBuilderCell&)>;

    explicit TrackBuilderCell(QWidget* parent = nullptr);

    // The row this cell shows now.
    int indexPath() const { return m_row; }
    void setIndexPath(int row);
    // Name, and a second line such as "Bars 1–8 · 8 bars".
    void configure(const QString& name, const QString& details, bool pasteEnabled);
    void setCopied(bool copied);
    bool isCopied() const { return m_copied; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    // The keyboard focus lies with the screen holding this row: a current row shows a ring.
    bool showsKeyFocus() const;

    Callback copyBlock;
    Callback deleteBlock;
    Callback pasteAboveBlock;
    Callback pasteBelowBlock;
    // The paste button was pressed: the owner shows the paste menu at it.
    Callback pasteMenuRequested;

    // ---- actions, as the buttons and the menu call them ----
    void copyButtonTapped();
    void deleteButtonTapped();
    void pasteButtonTapped();
    void pasteAboveMenuButtonTapped();
    void pasteBelowMenuButtonTapped();

    VXLabel* nameLabel() const { return m_nameLabel; }
    VXLabel* detailsLabel() const { return m_detailsLabel; }
    VXButton* copyButton() const { return m_copyButton; }
    VXButton* pasteButton() const { return m_pasteButton; }
    VXButton* deleteButton() const { return m_deleteButton; }

  protected:
    void paint(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    VXButton* iconButton(const QString& icon, const QString& help);
    void layout();

    int m_row = -1;
    bool m_copied = false;
    bool m_current = false;
    VXLabel* m_nameLabel;
    VXLabel* m_detailsLabel;
    VXButton* m_copyButton;
    VXButton* m_pasteButton;
    VXButton* m_deleteButton;
};

}  // namespace korvane
