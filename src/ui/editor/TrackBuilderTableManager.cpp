/*
 * Keeps one cell widget per section of the builder's list in step with the TrackBuilder model.
 * Each edit goes to the model first, and the widgets change only when the model reports success.
 * Cells are then inserted or erased at one index, layoutRows stacks every cell at row × row
 * height, and configureVisibleCells renumbers and refills them all. Cell buttons reach back
 * through callbacks set in makeCell. Alerts, the empty state, the paste menu and the running total
 * are handed to the delegate, while m_current and m_copiedCell follow rows across edits.
 */
#include "ui/editor/TrackBuilderTableManager.h"

#include "model/TrackBuilder.h"
#include "model/VXTrackItem.h"
#include "ui/base/LayoutEngine.h"
#include "ui/editor/TrackBuilderCell.h"
#include "ui/info/InfoScrollView.h"

namespace korvane {

TrackBuilderTableManager::TrackBuilderTableManager(InfoScrollView* tableView, TrackBuilder& data,
                                                   TrackBuilderTableManagerDelegate* delegate,
                                                   QObject* parent)
    : QObject(parent), m_tableView(tableView), m_data(data), m_delegate(delegate) {
    // One cell per bar comment; m_current stays -1 until setCurrentRow is called.
    for (int row = 0; row < numberOfRows(); ++row) m_cells.push_back(makeCell());
    layoutRows();
    configureVisibleCells();
    m_tableView->onTap([this](QPointF at) {
        // Rows are found by plain division: with 44-point rows, y = 100 gives row 2, and a tap
        // past the last row is ignored.
        const int row = static_cast<int>(at.y() / heightForRow());
        if (row >= 0 && row < numberOfRows()) setCurrentRow(row);
    });
}

int TrackBuilderTableManager::numberOfRows() const {
    return static_cast<int>(m_data.comments().size());
}

double TrackBuilderTableManager::heightForRow() { return LayoutEngine::pick(88, 44); }

TrackBuilderCell* TrackBuilderTableManager::cellForRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_cells.size())) return nullptr;
    return m_cells[static_cast<std::size_t>(row)];
}

TrackBuilderCell* TrackBuilderTableManager::makeCell() {
    auto* cell = new TrackBuilderCell(m_tableView->contentView());
    // The callbacks read the cell's index path when they fire, so they stay right after rows above
    // move; paste below is paste at the next position.
    cell->copyBlock = [this](TrackBuilderCell& c) { copyRow(c.indexPath()); };
    cell->deleteBlock = [this](TrackBuilderCell& c) { deleteRow(c.indexPath()); };
    cell->pasteAboveBlock = [this](TrackBuilderCell& c) { pasteAt(c.indexPath()); };
    cell->pasteBelowBlock = [this](TrackBuilderCell& c) { pasteAt(c.indexPath() + 1); };
    cell->pasteMenuRequested = [this](TrackBuilderCell& c) {
        if (m_delegate) m_delegate->showPasteMenu(c);
    };
    cell->show();
    return cell;
}

QString TrackBuilderTableManager::detailsFor(int row) const {
    // Where the section will start and how long it is, in bars as the timeline numbers them.
    const std::uint32_t perBar = m_data.beatsPerBar();
    // startBar sums the whole bars of earlier sections, dropping leftover beats, and beats ends as
    // this row's total. At 4 beats a bar, sections of 10 and 8 beats give row 1 startBar 2 and 2
    // bars, shown as "From bar 3".
    std::uint64_t startBar = 0;
    std::uint64_t beats = 0;
    for (int i = 0; i <= row; ++i) {
        beats = 0;
        for (const auto& item : m_data.sections()[static_cast<std::size_t>(i)])
            beats += item->beatCount();
        if (i < row) startBar += beats / perBar;
    }
    const std::uint64_t bars = beats / perBar;
    const std::uint64_t blocks = m_data.sections()[static_cast<std::size_t>(row)].size();
    const QString barText = bars == 1 ? tr("1 bar") : tr("%1 bars").arg(bars);
    const QString blockText = blocks == 1 ? tr("1 block") : tr("%1 blocks").arg(blocks);
    return tr("From bar %1 \u00B7 %2 \u00B7 %3").arg(startBar + 1).arg(barText, blockText);
}

void TrackBuilderTableManager::configure(TrackBuilderCell& cell, int row) const {
    const VXTrackComment& name = m_data.comments()[static_cast<std::size_t>(row)];
    cell.setIndexPath(row);
    // A missing comment shows as an empty name; every row learns whether the model holds a copy.
    cell.configure(QString::fromStdString(name.comment().value_or(std::string())), detailsFor(row),
                   m_data.hasCopy());
    cell.setCurrent(row == m_current);
}

void TrackBuilderTableManager::configureVisibleCells() {
    for (int row = 0; row < static_cast<int>(m_cells.size()); ++row)
        configure(*m_cells[static_cast<std::size_t>(row)], row);
}

void TrackBuilderTableManager::layoutRows() {
    const double h = heightForRow();
    // Rows stop 12 or 8 points short of the view's right edge, as LayoutEngine::pick chooses.
    const double width = m_tableView->width() - LayoutEngine::pick(12, 8);
    for (std::size_t row = 0; row < m_cells.size(); ++row)
        m_cells[row]->setFrame(QRectF(0, static_cast<double>(row) * h, width, h));
    m_tableView->setContentHeight(static_cast<double>(m_cells.size()) * h);
}

void TrackBuilderTableManager::setCurrentRow(int row) {
    // An empty list leaves m_current as it is; otherwise requests are clamped, so 5 with three
    // rows gives 2 and -1 gives 0.
    if (numberOfRows() == 0) return;
    m_current = std::clamp(row, 0, numberOfRows() - 1);
    for (int r = 0; r < static_cast<int>(m_cells.size()); ++r)
        m_cells[static_cast<std::size_t>(r)]->setCurrent(r == m_current);
    m_tableView->ensureVisible(m_current * heightForRow(), (m_current + 1) * heightForRow());
}

void TrackBuilderTableManager::copyRow(int row) {
    if (row < 0 || row >= numberOfRows()) return;
    m_data.copySection(static_cast<std::size_t>(row));
    // Every row can paste now; the copied one is marked.
    if (m_copiedCell) m_copiedCell->setCopied(false);
    // Only one cell carries the mark, and the refill passes the new hasCopy to every row.
    m_copiedCell = m_cells[static_cast<std::size_t>(row)];
    m_copiedCell->setCopied(true);
    configureVisibleCells();
}

void TrackBuilderTableManager::pasteAt(int position) {
    // position may equal numberOfRows, which appends after the last row.
    if (position < 0 || position > numberOfRows()) return;
    switch (m_data.pasteAt(static_cast<std::size_t>(position))) {
        case TrackBuilder::PasteResult::NothingCopied:
            return;
        case TrackBuilder::PasteResult::LimitReached:
            if (m_delegate)
                m_delegate->showAlert(QString::fromLatin1(kLimitTitle),
                                      QString::fromLatin1(kLimitMessage));
            return;
        case TrackBuilder::PasteResult::Pasted:
            break;
    }
    // One new row at the position; the rows after it move down and renumber.
    m_cells.insert(m_cells.begin() + position, makeCell());
    // Keeps the same section current: row 3 current and a paste at 2 makes it 4; -1 stays -1.
    if (m_current >= position) ++m_current;
    layoutRows();
    configureVisibleCells();
    m_tableView->ensureVisible(position * heightForRow(), (position + 1) * heightForRow());
    if (m_delegate) {
        m_delegate->setNoContentVisible(numberOfRows() == 0);
        m_delegate->sectionsDidChange();
    }
}

void TrackBuilderTableManager::deleteRow(int row) {
    // A negative row would wrap in the size_t cast; rows past the end come back as NoSuchRow.
    if (row < 0) return;
    switch (m_data.deleteSection(static_cast<std::size_t>(row))) {
        case TrackBuilder::DeleteResult::LastSection:
            if (m_delegate)
                m_delegate->showAlert(QString::fromLatin1(kLastSectionTitle),
                                      QString::fromLatin1(kLastSectionMessage));
            return;
        case TrackBuilder::DeleteResult::NoSuchRow:
            return;
        case TrackBuilder::DeleteResult::Deleted:
            break;
    }
    TrackBuilderCell* cell = m_cells[static_cast<std::size_t>(row)];
    m_cells.erase(m_cells.begin() + row);
    // Hidden now and destroyed later, as this call can come through the cell's own deleteBlock;
    // the m_copiedCell QPointer clears itself once the cell is gone.
    cell->hide();
    cell->deleteLater();
    // A current last row moves up to the new last row, or to -1 when the list empties.
    if (m_current >= numberOfRows()) m_current = numberOfRows() - 1;
    layoutRows();
    configureVisibleCells();
    if (m_delegate) {
        m_delegate->setNoContentVisible(numberOfRows() == 0);
        m_delegate->sectionsDidChange();
    }
}

}  // namespace korvane
