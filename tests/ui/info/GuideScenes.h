#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXPopoverMenuView.h"
#include "ui/editor/EditorRig.h"

namespace korvane::test {

// The screens the user guide shows, each set up on the real editor the way a user gets there.
// The info and builder tests run them, and korvane_guide_shots saves them for the guide.
struct GuideScene {
    const char* name;  // the guide's image is images/<name>.png
    std::function<void(EditorRig&)> prepare;
};

// A demo track with section names under some of its bars, as a musician would type them.
inline void openNamedDemo(EditorRig& rig) {
    rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
    rig.loop.runUntilIdle();
    const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
    const std::int64_t perBar = std::max<std::int64_t>(1, rig.core->engine().beatsPerBar());
    const auto bars = static_cast<std::uint32_t>(track->beatsInTrack() / perBar);
    const char* names[] = {"Intro", "Verse", "Chorus", "Outro"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t bar = bars * i / 4;
        if (i > 0 && bar == bars * (i - 1) / 4) continue;
        track->setComment(std::string(names[i]), bar);
    }
    rig.core->notifications().post(kTrackChangedNotification, &rig.core->service());
    rig.loop.runUntilIdle();
}

inline void settle(EditorRig& rig) {
    rig.loop.runUntilIdle();
    QCoreApplication::processEvents();
    rig.loop.runUntilIdle();
}

inline std::vector<GuideScene> guideScenes() {
    return {
        {"play-screen", [](EditorRig& rig) { openNamedDemo(rig); }},
        {"tempo",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->button(QStringLiteral("bpm"))->sendTap();
         }},
        {"edit-mode",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->button(QStringLiteral("keyboard"))->sendTap();
         }},
        {"file-menu",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->button(QStringLiteral("action"))->sendTap();
         }},
        {"builder",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->button(QStringLiteral("keyboard"))->sendTap();
             settle(rig);
             rig.editor->button(QStringLiteral("trackBuilder"))->sendTap();
         }},
        {"links",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->moreButtonPressed();
         }},
        {"biography",
         [](EditorRig& rig) {
             openNamedDemo(rig);
             rig.editor->button(QStringLiteral("bio"))->sendTap();
         }},
    };
}

}  // namespace korvane::test
