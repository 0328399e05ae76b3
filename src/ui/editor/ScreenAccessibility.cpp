/*
 * Installs the base widget accessibility first, then registers with Qt the accessible-interface
 * factories for the timeline, keys, mixer and library views, so Qt can ask each factory for
 * interfaces.
 */
#include "ui/editor/ScreenAccessibility.h"

#include <QAccessible>

#include "ui/base/VXBaseAccessibles.h"
#include "ui/keys/KeysAccessibles.h"
#include "ui/library/LibraryAccessibles.h"
#include "ui/mixer/MixerAccessibles.h"
#include "ui/timeline/TimelineAccessibles.h"

namespace korvane {

void installScreenAccessibility() {
    installBaseAccessibility();
    for (QAccessible::InterfaceFactory factory : {timelineAccessibleFactory, keysAccessibleFactory,
                                                  mixerAccessibleFactory, libraryAccessibleFactory})
        QAccessible::installFactory(factory);
}

}  // namespace korvane
