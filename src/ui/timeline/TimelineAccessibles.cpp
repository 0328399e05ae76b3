/*
 * Gives screen readers names, states and actions for three timeline views: blocks, ruler bars and
 * bar comments. The factory at the end picks an interface by the object's class name, and each
 * interface reads its view afresh on every query, so nothing here caches state. Actions call the
 * same view methods that taps reach, so a reader's press and a finger's tap take the same path. A
 * block's name is built from its sibling blocks under the same parent, sorted by x, with the bar
 * length taken from the nearest enclosing strip.
 */
#include "ui/timeline/TimelineAccessibles.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "model/VXBlockTypeMapper.h"
#include "model/VXTrackItem.h"
#include "ui/timeline/VXBarButton.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {
namespace {

// Every string here is translated in the one "Timeline" context, so the action names compared in
// doAction match those listed in actionNames.
QString tr(const char* text) { return QCoreApplication::translate("Timeline", text); }

// Walks up to the nearest strip; the result is at least 1 so the divisions below never divide by
// zero, and it is 4 when the view sits in no strip.
int beatsPerBarOf(const QWidget* view) {
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (const auto* strip = qobject_cast<const VXTrackScrollView*>(w))
            return std::max(1, strip->beatsPerBar());
    return 4;
}

// Bars may be fractional: 6 beats in 4/4 gives 1.5, shown as "1.5 bars"; three significant digits
// turn a third of a bar into 0.333.
QString barsText(double bars) {
    if (bars == 1.0) return tr("1 bar");
    return tr("%1 bars").arg(QString::number(bars, 'g', 3));
}

}  // namespace

QString describeTrackItem(const VXTrackItemView& view) {
    // The blocks in the order they play: left to right on the strip.
    std::vector<const VXTrackItemView*> blocks;
    // Assumes the view has a parent; spacers are collected too, since their beats still move later
    // blocks along.
    for (const QObject* o : view.parentWidget()->children())
        if (const auto* block = qobject_cast<const VXTrackItemView*>(o)) blocks.push_back(block);
    std::sort(blocks.begin(), blocks.end(),
              [](const VXTrackItemView* a, const VXTrackItemView* b) { return a->x() < b->x(); });
    // number counts only the non-spacer blocks up to and including this one, and beatsBefore sums
    // every earlier block, spacers included. Example in 4/4: blocks of 8, 4 (spacer) and 8 beats;
    // the third is "Block 2 of 2", with 12 beats before it, so bar 4.
    int number = 0;
    int count = 0;
    std::uint64_t beatsBefore = 0;
    bool found = false;
    for (const VXTrackItemView* block : blocks) {
        if (block == &view) found = true;
        const bool spacer = block->trackItem()->blockType() == kBlockTypeSpacer;
        if (!spacer) ++count;
        if (!found) beatsBefore += block->trackItem()->beatCount();
        if (block == &view) number = count;
    }
    const VXTrackItem& item = *view.trackItem();
    const int beatsPerBar = beatsPerBarOf(&view);
    QStringList parts;
    parts << tr("Block %1 of %2").arg(number).arg(count);
    const QString groove = QString::fromStdString(item.trackItemDescription());
    if (!groove.isEmpty()) parts << tr("groove %1").arg(groove);
    // Normal blocks name no type; any other adds its type's description in lower case when there
    // is one.
    if (item.blockType() != kBlockTypeNormal) {
        if (const auto type = item.blockTypeDescription())
            parts << QString::fromStdString(*type).toLower();
    }
    parts << barsText(static_cast<double>(item.beatCount()) / beatsPerBar);
    // Integer division: a block starting mid-bar reports the bar it starts in, so 10 beats before
    // in 4/4 gives bar 3.
    parts << tr("bar %1").arg(beatsBefore / static_cast<std::uint64_t>(beatsPerBar) + 1);
    if (view.selected()) parts << tr("selected");
    return parts.join(QStringLiteral(", "));
}

TrackItemAccessible::TrackItemAccessible(VXTrackItemView* view)
    : VXViewAccessible(view, QAccessible::ListItem) {}

VXTrackItemView* TrackItemAccessible::view() const {
    return static_cast<VXTrackItemView*>(widget());
}

QString TrackItemAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return describeTrackItem(*view());
    return VXViewAccessible::text(t);
}

QAccessible::State TrackItemAccessible::state() const {
    QAccessible::State s = VXViewAccessible::state();
    s.selectable = true;
    // Selection is read from the view at each query, so the reader follows taps without being
    // told.
    s.selected = view()->selected();
    return s;
}

QStringList TrackItemAccessible::actionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void TrackItemAccessible::doAction(const QString& name) {
    // The middle of the body: away from the edge zones that place the insertion point.
    if (name == QAccessibleActionInterface::pressAction())
        view()->singleTapDetected(view()->width() / 2.0);
}

QString BarButtonAccessible::loopStartAction() { return tr("Start the loop here"); }
QString BarButtonAccessible::loopEndAction() { return tr("End the loop here"); }

BarButtonAccessible::BarButtonAccessible(VXBarButton* button)
    : VXViewAccessible(button, QAccessible::Button) {}

VXBarButton* BarButtonAccessible::button() const { return static_cast<VXBarButton*>(widget()); }

QString BarButtonAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return VXViewAccessible::text(t);
    // Both flags can hold on one bar, giving "Bar 5, loop starts, loop ends".
    QString name = tr("Bar %1").arg(button()->barNumber());
    if (button()->leftEnabled()) name += tr(", loop starts");
    if (button()->rightEnabled()) name += tr(", loop ends");
    if (button()->inLoop()) name += tr(", in loop");
    return name;
}

QStringList BarButtonAccessible::actionNames() const {
    return {loopStartAction(), loopEndAction()};
}

void BarButtonAccessible::doAction(const QString& name) {
    if (name == loopStartAction()) button()->pressLeft();
    if (name == loopEndAction()) button()->pressRight();
}

MarkerAccessible::MarkerAccessible(VXMarkerView* marker)
    : VXViewAccessible(marker, QAccessible::EditableText) {}

// Only the value comes from the marker; the name and the rest come from the base interface.
QString MarkerAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return static_cast<VXMarkerView*>(widget())->text();
    return VXViewAccessible::text(t);
}

QStringList MarkerAccessible::actionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void MarkerAccessible::doAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction())
        static_cast<VXMarkerView*>(widget())->beginEditing();
}

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* timelineAccessibleFactory(const QString& className, QObject* object) {
    // Exact matches on the namespace-qualified name; any other class, subclasses included, gets
    // null.
    if (className == QLatin1String("korvane::VXTrackItemView"))
        return new TrackItemAccessible(static_cast<VXTrackItemView*>(object));
    if (className == QLatin1String("korvane::VXMarkerView"))
        return new MarkerAccessible(static_cast<VXMarkerView*>(object));
    if (className == QLatin1String("korvane::VXBarButton"))
        return new BarButtonAccessible(static_cast<VXBarButton*>(object));
    return nullptr;
}

}  // namespace korvane
