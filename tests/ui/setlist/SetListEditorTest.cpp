// The Set List screen reached from the editor on the real core: L opens it, a song goes into
// the player with the set's tempo, N and Shift+N step through the set.
#include <QApplication>
#include <QTest>

#include "model/DocumentStore.h"
#include "model/TempoRounding.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "ui/base/VXAnimator.h"
#include "ui/editor/EditorRig.h"
#include "ui/setlist/VXSetListView.h"

using namespace korvane;
using namespace korvane::test;

namespace {

void key(EditorRig& rig, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(rig.stage->window()->windowHandle(), key, modifiers);
    rig.loop.runUntilIdle();
}

std::string playingName(EditorRig& rig) {
    const auto& track = rig.core->service().session().track();
    return track && track->trackName() ? *track->trackName() : std::string();
}

}  // namespace

class SetListEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    void theKeysOpenTheSetAndStepThroughIt() {
        EditorRig rig;
        key(rig, Qt::Key_L);
        auto* view = rig.stage->findChild<VXSetListView*>();
        QVERIFY(view != nullptr);
        // The first two demos, the second a little faster than its own tempo.
        for (std::size_t i = 0; i < 2; ++i) {
            const QPoint at = view->mapTo(rig.stage.get(), view->addRow(i).center().toPoint());
            QTest::mouseClick(rig.stage->windowHandle(), Qt::LeftButton, {}, at);
        }
        QTest::keyClick(view, Qt::Key_Plus);
        QTest::keyClick(view, Qt::Key_Escape);
        rig.loop.runUntilIdle();
        QTRY_VERIFY(rig.stage->findChild<VXSetListView*>() == nullptr);

        key(rig, Qt::Key_N);
        const std::string first = playingName(rig);
        QVERIFY(!first.empty());
        key(rig, Qt::Key_N);
        const std::string second = playingName(rig);
        QVERIFY(second != first);
        // The second song plays one BPM above its document's tempo.
        const Session& session = rig.core->service().session();
        const auto demos = rig.core->service().documents().shippedDocuments();
        auto demo = rig.core->service().loader().load(demos.at(1));
        QVERIFY(demo);
        const Session& own = *demo.loaded->session;
        QCOMPARE(TempoRounding::wholeBpm(session.style()->bpm(), session.speedFactor()),
                 TempoRounding::wholeBpm(own.style()->bpm(), own.speedFactor()) + 1);
        key(rig, Qt::Key_N, Qt::ShiftModifier);
        QCOMPARE(playingName(rig), first);
    }
};

QTEST_MAIN(SetListEditorTest)
#include "SetListEditorTest.moc"
