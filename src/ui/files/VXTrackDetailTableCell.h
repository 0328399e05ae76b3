#pragma once

#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;
class VXLabel;

// One row of the file lists: a saved track's title (large, white) and author (small, grey),
// read from its file name, with a delete button at the right edge and a PDF button beside it.
// Touches on the row itself pass to the list; only its buttons take them. Main thread only.
class VXTrackDetailTableCell : public VXView {
    Q_OBJECT
  public:
    static constexpr const char* kReuseIdentifier = "TrackDetailCell";

    VXTrackDetailTableCell(double width, QWidget* parent);

    // Row height: 66 points on tablets, 33 on phones.
    static double rowHeight();

    // Shows the file's name without its extension, split at "-": title, then author.
    void setFileName(const QString& path);
    const QString& fileName() const { return m_fileName; }
    QString titleText() const;
    QString authorText() const;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    VXButton* deleteButton() const { return m_deleteButton; }
    VXButton* pdfButton() const { return m_pdfButton; }
    VXLabel* trackTitleLabel() const { return m_trackTitleLabel; }
    VXLabel* trackAuthorLabel() const { return m_trackAuthorLabel; }

  protected:
    void paint(QPainter& painter) override;
    // Space taken at the right edge by buttons other than delete and PDF.
    virtual double trailingButtonsWidth() const { return 0.0; }
    virtual void layoutRow();
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString m_fileName;
    bool m_selected = false;
    VXLabel* m_trackTitleLabel = nullptr;
    VXLabel* m_trackAuthorLabel = nullptr;
    VXButton* m_deleteButton = nullptr;
    VXButton* m_pdfButton = nullptr;
};

}  // namespace korvane
