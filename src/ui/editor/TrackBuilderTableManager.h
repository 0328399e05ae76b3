#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "ui/editor/TrackBuilderCell.h"

namespace korvane {

class InfoScrollView;
class TrackBuilder;

// What the list asks of the builder screen. Main thread.
class TrackBuilderTableManagerDelegate {
  public:
    virtual ~TrackBuilderTableManagerDelegate() = default;
    // A one-button alert ("Ok").
    virtual void showAlert(const QString& title, const QString& message) = 0;
    virtual void setNoContentVisible(bool visible) = 0;
    // The paste menu at a row's paste button.
    virtual void showPasteMenu(TrackBuilderCell& cell) = 0;
    // The sections changed (for the running total).
    virtual void sectionsDidChange() = 0;
};

// The builder's list: one cell per section, and the copy, paste and delete each row offers,
// applied to the model and then to the rows they touch (never a reload of the whole list).
// Main thread only.
class TrackBuilderTableManager : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kLimitTitle = "Track Limit Reached";
    static constexpr const char* kLimitMessage =
        "Tracks built with the Track Builder are currently limited to 360 bars. We are unable "
        "to add this sections to your track as you have reached your bar limit.";
    static constexpr const char* kLastSectionTitle = "Cannot Remove More Items";
    static constexpr const char* kLastSectionMessage =
        "You must have a minimum of 1 section available on your track.";

    TrackBuilderTableManager(InfoScrollView* tableView, TrackBuilder& data,
                             TrackBuilderTableManagerDelegate* delegate, QObject* parent = nullptr);

    int numberOfRows() const;
    // 88 points on tablets, 44 on phones.
    static double heightForRow();
    TrackBuilderCell* cellForRow(int row) const;
    // The row the keys act on, -1 for none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    // ---- what the rows and keys do ----
    void copyRow(int row);
    // Above row r: r; below it: r + 1.
    void pasteAt(int position);
    void deleteRow(int row);

  private:
    TrackBuilderCell* makeCell();
    void configure(TrackBuilderCell& cell, int row) const;
    void configureVisibleCells();
    void layoutRows();
    QString detailsFor(int row) const;

    QPointer<InfoScrollView> m_tableView;
    TrackBuilder& m_data;
    TrackBuilderTableManagerDelegate* m_delegate;
    std::vector<TrackBuilderCell*> m_cells;
    // The row whose section was copied last, while it is still in the list.
    QPointer<TrackBuilderCell> m_copiedCell;
    int m_current = -1;
};

}  // namespace korvane
