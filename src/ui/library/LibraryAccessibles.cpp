/*
 * Builds accessibility interfaces for two widgets that draw their items instead of using child
 * widgets: each is a VXDrawnItemsAccessible fed a count callback and a per-index item callback.
 * The callbacks hold a QPointer, so once the widget is gone they report no items and do not touch
 * it.
 */
#include "ui/library/LibraryAccessibles.h"

#include <QCoreApplication>
#include <QPointer>

#include "model/VXStyle.h"
#include "ui/base/VXDrawnItemsAccessible.h"
#include "ui/library/StylePanelScrollView.h"
#include "ui/library/SubGenreListView.h"
#include "ui/library/VXStyleViewCell.h"

namespace korvane {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("Library", text); }

// Headings and rows top to bottom: each section's heading, then its rows. `row` is -1 for a
// heading; `section` the section's index.
struct ListPlace {
    int section = -1;
    int row = -1;
};

// Walks the sections keeping the flat index `at` and a running row number `row` that counts rows
// across all sections, which is how names() and rowRect are indexed below. With sections of 2 and
// 3 rows: index 0 is heading 0, 1 and 2 are rows 0 and 1, 3 is heading 1, 4 to 6 are rows 2 to 4,
// and 7 or more gives section -1.
ListPlace placeOf(const SubGenreListView& list, int index) {
    int row = 0;
    int at = 0;
    for (int s = 0; s < list.sections().size(); ++s) {
        if (at == index) return {s, -1};
        ++at;
        const int rows = static_cast<int>(list.sections()[s].names.size());
        if (index < at + rows) return {s, row + (index - at)};
        at += rows;
        row += rows;
    }
    return {};
}

int itemCountOf(const SubGenreListView& list) {
    int count = 0;
    for (const SubGenreListView::Section& section : list.sections())
        count += 1 + static_cast<int>(section.names.size());
    return count;
}

QAccessibleInterface* subGenreListAccessible(SubGenreListView* list) {
    QPointer<SubGenreListView> guard(list);
    return new VXDrawnItemsAccessible(
        list, QAccessible::List, [guard] { return guard ? itemCountOf(*guard) : 0; },
        [guard](int index) {
            VXDrawnItem item;
            if (!guard) return item;
            const ListPlace place = placeOf(*guard, index);
            // An index past the end yields an empty item.
            if (place.section < 0) return item;
            if (place.row < 0) {
                item.role = QAccessible::Heading;
                item.name = guard->sections()[place.section].title;
                item.rect = guard->headingRect(place.section);
                return item;
            }
            item.name = guard->names().value(place.row);
            item.rect = guard->rowRect(place.row);
            item.selectable = true;
            item.selected = guard->selectedRow() == place.row;
            // Only the selected row can be focused, and only while the list has key focus.
            item.focused = item.selected && guard->hasKeyFocus();
            const int row = place.row;
            // Pressing the item calls tapRow with its row, unless the list is gone by then.
            item.press = [guard, row] {
                if (guard) guard->tapRow(row);
            };
            return item;
        });
}

QAccessibleInterface* styleCellAccessible(VXStyleViewCell* cell) {
    QPointer<VXStyleViewCell> guard(cell);
    return new VXDrawnItemsAccessible(
        cell, QAccessible::Grouping,
        [guard] { return guard && guard->style() ? guard->demoCount() : 0; },
        [guard](int index) {
            VXDrawnItem item;
            if (!guard || !guard->style()) return item;
            const auto& samples = guard->style()->trackSamples();
            // An index beyond the style's samples gives an empty item.
            if (index >= static_cast<int>(samples.size())) return item;
            item.name =
                tr("Demo: %1")
                    .arg(QString::fromStdString(samples[static_cast<std::size_t>(index)].title()));
            item.rect = guard->demoRowRect(index);
            item.press = [guard, index] {
                if (guard) guard->selectDemo(index);
            };
            return item;
        });
}

}  // namespace

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* libraryAccessibleFactory(const QString& className, QObject* object) {
    // Class names include the namespace; each cast relies on the name having matched.
    if (className == QLatin1String("korvane::SubGenreListView"))
        return subGenreListAccessible(static_cast<SubGenreListView*>(object));
    if (className == QLatin1String("korvane::VXStyleViewCell"))
        return styleCellAccessible(static_cast<VXStyleViewCell*>(object));
    return nullptr;
}

}  // namespace korvane
