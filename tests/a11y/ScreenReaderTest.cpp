// The screens as a screen reader reads and drives them, through Qt's accessibility interfaces
// only: every shown control named, the custom-drawn parts (blocks, bars, wheels, faders,
// sub-genres) with their roles, values and actions, alerts as dialogs that give the keys back,
// and what changes on its own announced.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>

#include "engine/KVAudioEngine.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "service/VXBackingTrackService.h"
#include "shell/StageWindow.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXNotificationView.h"
#include "ui/editor/EditorRig.h"
#include "ui/editor/ScreenAccessibility.h"
#include "ui/keys/VXBlockTypeView.h"
#include "ui/keys/VXKeyVariationView.h"
#include "ui/library/SubGenreListView.h"
#include "ui/mixer/VXMixSlider.h"
#include "ui/mixer/VXMixSliderDelegate.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Returns whatever interface Qt's registered factories build for the object, which may be null.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface under `root` that a reader would list (shown ones), depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
    // The root is always visited, even if invisible; only children are filtered. A null child is
    // skipped along with its whole subtree.
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && !child->state().invisible) walk(child, visit);
    }
}

// The first match in depth-first order wins, so if names repeat, the one met earliest in the walk
// is returned; null when nothing matches.
QAccessibleInterface* findByName(QAccessibleInterface* root, QAccessible::Role role,
                                 const QString& name) {
    QAccessibleInterface* found = nullptr;
    walk(root, [&](QAccessibleInterface* i) {
        if (!found && i->role() == role && i->text(QAccessible::Name) == name) found = i;
    });
    return found;
}

// Fails when the target is null, when it has no action interface (the message then gives its
// name), or when it lacks the press action. Otherwise it presses the target as a screen reader
// would.
void press(QAccessibleInterface* target) {
    QVERIFY(target);
    QAccessibleActionInterface* actions = target->actionInterface();
    QVERIFY2(actions, qPrintable(target->text(QAccessible::Name)));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

// Key clicks and focus checks later in a test need the rig's window to be the active one.
void activate(EditorRig& rig) {
    QWidget* window = rig.stage->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Same as a real key: sent to the window handle, then the loop is drained.
void key(EditorRig& rig, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(rig.stage->window()->windowHandle(), Qt::Key(key), modifiers);
    rig.loop.runUntilIdle();
}

// Half a second of virtual time, then events and deferred deletes, then the loop again.
void settle(EditorRig& rig) {
    rig.loop.advance(0.5);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.loop.runUntilIdle();
}

// The Null back end plays on a real clock while the main queue runs on virtual time: both move
// until `done`, for at most a generous while (a loaded machine is slow, never wrong).
template <typename Done>
bool runUntil(EditorRig& rig, Done done) {
    // 3000 rounds of 0.02 s virtual and 5 ms real: at most 60 s virtual and about 15 s of
    // sleeping.
    for (int i = 0; i < 3000 && !done(); ++i) {
        rig.loop.advance(0.02);
        QThread::msleep(5);
    }
    return done();
}

// The roles that must carry a name. Dialog is included, so an alert without a title is caught;
// headings and other roles are left out.
bool isControl(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ListItem:
        case QAccessible::List:
        case QAccessible::EditableText:
        case QAccessible::Dialog:
            return true;
        default:
            return false;
    }
}

// Each unnamed control is listed by class and object name, so a failure points at the widget.
// Interfaces with no object are listed as a drawn part. A name of only spaces counts as none, and
// an empty list means every control is named.
QStringList unnamedControls(QAccessibleInterface* root) {
    QStringList unnamed;
    walk(root, [&](QAccessibleInterface* i) {
        if (isControl(i->role()) && i->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(
                i->object() ? QString::fromLatin1(i->object()->metaObject()->className())
                            : QStringLiteral("drawn part"),
                i->object() ? i->object()->objectName() : QString());
    });
    return unnamed;
}

// Records every level and mute the strip reports, in order; solo and reset are ignored.
struct MixDelegate : VXMixSliderDelegate {
    std::vector<double> levels;
    std::vector<bool> mutes;
    void mixSliderDidChangeValue(VXMixSlider&, double level) override { levels.push_back(level); }
    void mixSliderDidMute(VXMixSlider&, bool mute) override { mutes.push_back(mute); }
    void mixSliderDidSolo(VXMixSlider&, bool) override {}
    void mixSliderWantsReset(VXMixSlider&) override {}
};

}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        VXAnimator::setDurationScale(0.0);
        // Registers the custom accessibility interfaces once, before any test builds views.
        installScreenAccessibility();
    }

    // The window lists the stage, and through it every view, each where it is drawn: the stage
    // is scaled into the window, so the rectangles are scaled too.
    void stageViewsAreInTheWindowsTree_data() {
        // Three sizes: the design size, one and a half times it, and a wide window with another
        // aspect ratio, so the scaling into the window differs in each row.
        QTest::addColumn<QSize>("window");
        QTest::newRow("design size") << LayoutEngine::screenSize().toSize();
        QTest::newRow("half again") << (LayoutEngine::screenSize() * 1.5).toSize();
        QTest::newRow("three quarters, wide") << QSize(1100, 576);
    }
    void stageViewsAreInTheWindowsTree() {
        QFETCH(QSize, window);
        StageWindow stage;
        stage.resize(window);
        // One shown button with a name and key, and one hidden button that must not be listed.
        auto* button = new VXButton(stage.stage());
        button->setHelp(QStringLiteral("Mixer"), QStringLiteral("M"));
        button->setFrame(QRectF(100, 50, 80, 40));
        button->show();
        auto* hidden = new VXButton(stage.stage());
        hidden->setHelp(QStringLiteral("Hidden"));
        hidden->hide();
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));

        QAccessibleInterface* root = accessible(&stage);
        // The window has exactly one child, the stage.
        QCOMPARE(root->childCount(), 1);
        QAccessibleInterface* onStage = root->child(0);
        QCOMPARE(onStage->object(), static_cast<QObject*>(stage.stage()));
        QCOMPARE(onStage->parent()->object(), static_cast<QObject*>(&stage));
        QAccessibleInterface* mixer = findByName(root, QAccessible::Button, "Mixer");
        QVERIFY(mixer);
        QVERIFY(!findByName(root, QAccessible::Button, "Hidden"));
        QCOMPARE(mixer->parent()->object(), static_cast<QObject*>(stage.stage()));
        // The mixer is expected as the stage's last child, so the hidden button, created after it,
        // must not be counted among the children at all.
        QCOMPARE(onStage->indexOfChild(mixer), onStage->childCount() - 1);
        QCOMPARE(mixer->text(QAccessible::Accelerator), QStringLiteral("M"));

        // `stageViewRect` is in viewport coordinates while `rect()` is global, so the viewport's
        // global origin is taken off before comparing. One pixel of slack covers rounding from the
        // scale.
        const QRectF expected = stage.stageViewRect(button);
        const QRect rect = mixer->rect();
        const QPoint origin = stage.viewport()->mapToGlobal(QPoint());
        QVERIFY2(std::abs(rect.left() - origin.x() - expected.left()) <= 1 &&
                     std::abs(rect.top() - origin.y() - expected.top()) <= 1 &&
                     std::abs(rect.width() - expected.width()) <= 1 &&
                     std::abs(rect.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height())));
        // Hit testing at the button's centre must resolve window to stage, and stage to mixer.
        QCOMPARE(root->childAt(rect.center().x(), rect.center().y()), onStage);
        QCOMPARE(onStage->childAt(rect.center().x(), rect.center().y()), mixer);
    }

    // Every control the editor shows has a name, in play mode and in edit mode; the buttons
    // read as a person would say them, with their keys.
    void editorControlsAreNamed() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        settle(rig);
        QAccessibleInterface* root = accessible(rig.stage.get());
        // Checked in play mode here and again after E, since edit mode shows other controls.
        QCOMPARE(unnamedControls(root), QStringList());
        struct Case {
            const char* button;
            QAccessible::Role role;
            QString name;
            QString key;
        };
        // Names are compared on their first six characters only, so the tempo slider matches
        // "Tempo " whatever the demo's tempo is.
        const Case cases[] = {
            {"play", QAccessible::Button, "Play", "Space"},
            {"rewind", QAccessible::Button, "Back to the start", "Home"},
            {"keyboard", QAccessible::Button, "Edit the blocks", "E"},
            {"bpm", QAccessible::Slider, "Tempo 120 BPM", ""},
        };
        for (const Case& c : cases) {
            QAccessibleInterface* i = accessible(rig.editor->button(QString::fromLatin1(c.button)));
            QVERIFY2(i, c.button);
            QCOMPARE(i->role(), c.role);
            QCOMPARE(i->text(QAccessible::Name).left(6), c.name.left(6));
            QCOMPARE(i->text(QAccessible::Accelerator), c.key);
        }
        // The keyboard button's checked state follows edit mode.
        QVERIFY(!accessible(rig.editor->button("keyboard"))->state().checked);
        key(rig, Qt::Key_E);
        settle(rig);
        QVERIFY(accessible(rig.editor->button("keyboard"))->state().checked);
        QCOMPARE(unnamedControls(root), QStringList());
    }

    // "Press" on Play plays, as a click does; the button then reads "Pause" and the change is
    // announced, and the same the other way.
    void playPressedThroughItsInterfacePlays() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        settle(rig);
        QAccessibleInterface* play = accessible(rig.editor->button("play"));
        QCOMPARE(play->text(QAccessible::Name), QStringLiteral("Play"));
        press(play);
        // The engine changes state on a real clock; the idle drain afterwards lets the button's
        // relabel and the announcement run before they are read.
        QVERIFY(runUntil(rig, [&] { return rig.core->engine().isPlaying(); }));
        rig.loop.runUntilIdle();
        QCOMPARE(play->text(QAccessible::Name), QStringLiteral("Pause"));
        QCOMPARE(VXAnnouncer::lastAnnouncement(), QStringLiteral("Playing"));
        press(play);
        QVERIFY(runUntil(rig, [&] { return !rig.core->engine().isPlaying(); }));
        rig.loop.runUntilIdle();
        QCOMPARE(play->text(QAccessible::Name), QStringLiteral("Play"));
        QCOMPARE(VXAnnouncer::lastAnnouncement(), QStringLiteral("Paused"));
    }

    // Blocks are list items named by what and where they are; pressing one selects it, and
    // the groove wheel's value, set as a reader sets it, changes that block.
    void blocksAndTheGrooveWheel() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        key(rig, Qt::Key_E);
        settle(rig);
        const auto track = rig.core->engine().currentTrack();
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        const auto& views = timeline->trackItemViews();
        QVERIFY(views.size() >= 3);
        const int count = static_cast<int>(track->trackItems().size());
        QAccessibleInterface* second = accessible(views[1]);
        QCOMPARE(second->role(), QAccessible::ListItem);
        QVERIFY(second->state().selectable);
        QVERIFY(!second->state().selected);
        const VXTrackItem& item = *track->trackItems()[1];
        // The first block's beats over 4 gives its bars, so the second block starts at 1-based bar
        // `bars + 1`. For example, 16 beats gives 4 bars, and the name must contain "bar 5".
        const int bars = static_cast<int>(track->trackItems()[0]->beatCount() / 4);
        const QString where = QStringLiteral("Block 2 of %1, groove %2")
                                  .arg(count)
                                  .arg(QString::fromStdString(item.trackItemDescription()));
        QVERIFY2(second->text(QAccessible::Name).startsWith(where),
                 qPrintable(second->text(QAccessible::Name)));
        QVERIFY2(second->text(QAccessible::Name).contains(QStringLiteral("bar %1").arg(bars + 1)),
                 qPrintable(second->text(QAccessible::Name)));

        press(second);
        settle(rig);
        QCOMPARE(rig.editor->selectedTrackItem(), track->trackItems()[1]);
        QVERIFY(second->state().selected);
        QVERIFY(second->text(QAccessible::Name).endsWith(QStringLiteral(", selected")));

        auto* wheelView = rig.stage->findChild<VXKeyVariationView*>();
        QVERIFY(wheelView);
        QAccessibleInterface* wheel = accessible(wheelView);
        QCOMPARE(wheel->role(), QAccessible::SpinBox);
        QCOMPARE(wheel->text(QAccessible::Name), QStringLiteral("Groove"));
        QCOMPARE(wheel->childCount(), 0);
        QAccessibleValueInterface* value = wheel->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), item.keyVariation());
        // The next groove modulo 3, which is always different from the current one and stays in 0
        // to 2. For example, 2 becomes 0.
        const int other = (item.keyVariation() + 1) % 3;
        value->setCurrentValue(other);
        settle(rig);
        QCOMPARE(track->trackItems()[1]->keyVariation(), other);
        QCOMPARE(value->currentValue().toInt(), other);
        QCOMPARE(wheel->text(QAccessible::Value), wheelView->labelOf(other));
        // Only the label's last character is looked for after "groove" in the block's name.
        QVERIFY2(second->text(QAccessible::Name)
                     .contains(QStringLiteral("groove %1").arg(wheelView->labelOf(other).right(1))),
                 qPrintable(second->text(QAccessible::Name)));

        // The fill wheel the same way.
        auto* typeView = rig.stage->findChild<VXBlockTypeView*>();
        QAccessibleInterface* type = accessible(typeView);
        QCOMPARE(type->text(QAccessible::Name), QStringLiteral("Block type"));
        // The fill wheel is set through the same value interface, and the selected block must take
        // type 1.
        type->valueInterface()->setCurrentValue(1);
        settle(rig);
        QCOMPARE(track->trackItems()[1]->blockType(), 1);
    }

    // The tempo reads "Tempo N BPM" and takes a number; the new tempo is announced.
    void tempoTakesANumber() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        settle(rig);
        QAccessibleInterface* tempo = accessible(rig.editor->button("bpm"));
        QAccessibleValueInterface* value = tempo->valueInterface();
        QVERIFY(value);
        const int bpm = value->currentValue().toInt();
        // The demo's tempo must lie strictly inside the range, so that both a raise and a clamp
        // can be shown.
        QVERIFY(value->minimumValue().toInt() < bpm && bpm < value->maximumValue().toInt());
        value->setCurrentValue(bpm + 7);
        rig.loop.runUntilIdle();
        QCOMPARE(value->currentValue().toInt(), bpm + 7);
        QCOMPARE(tempo->text(QAccessible::Name), QStringLiteral("Tempo %1 BPM").arg(bpm + 7));
        QCOMPARE(VXAnnouncer::lastAnnouncement(), QStringLiteral("Tempo %1 BPM").arg(bpm + 7));
        // A value far past the top is clamped to the maximum rather than rejected.
        value->setCurrentValue(10000);
        QCOMPARE(value->currentValue(), value->maximumValue());
    }

    // An alert is a modal dialog named by its title with its message; it is announced, and
    // answering it gives the keys back to where they were.
    void alertsAreDialogsThatGiveTheFocusBack() {
        EditorRig rig;
        activate(rig);
        QWidget* host = rig.editor->view();
        // A focused button in the host, so the test can show the focus comes back to it.
        auto* before = new VXButton(host);
        before->setFocusPolicy(Qt::StrongFocus);
        before->show();
        before->setFocus();
        QVERIFY(before->hasFocus());
        auto* alert = new VXAlertView(
            QStringLiteral("Open Track"), QStringLiteral("Replace the current track?"),
            QStringLiteral("Cancel"), {QStringLiteral("Open")}, static_cast<VXView*>(host));
        int answer = -1;
        // The callback records the pressed index: Cancel is 0 and "Open" is 1.
        alert->show([&](int index) { answer = index; });
        QAccessibleInterface* dialog = accessible(alert);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Open Track"));
        QCOMPARE(dialog->text(QAccessible::Description),
                 QStringLiteral("Replace the current track?"));
        QVERIFY(dialog->state().modal);
        QCOMPARE(VXAnnouncer::lastAnnouncement(),
                 QStringLiteral("Open Track: Replace the current track?"));
        // The alert holds the focus while shown; answering it must put the focus back on `before`.
        QVERIFY(alert->hasFocus());
        press(findByName(dialog, QAccessible::Button, "Open"));
        QCOMPARE(answer, 1);
        QVERIFY(before->hasFocus());
    }

    // Notices are announced as they show.
    void noticesAreAnnounced() {
        EditorRig rig;
        // No window activation is needed; draining the loop is enough for the notice to be
        // announced.
        VXNotificationView::showMessage(QStringLiteral("Saved"));
        rig.loop.runUntilIdle();
        QCOMPARE(VXAnnouncer::lastAnnouncement(), QStringLiteral("Saved"));
    }

    // A channel strip is a slider in per cent with its mute and solo toggles.
    void mixerStripsAreSlidersWithToggles() {
        // A standalone strip with no rig, read through its interface alone.
        VXMixSlider strip;
        MixDelegate delegate;
        strip.setDelegate(&delegate);
        strip.setTitle(QStringLiteral("Bass"));
        strip.setVolumeLevel(0.5);
        strip.show();
        QAccessibleInterface* slider = accessible(&strip);
        QCOMPARE(slider->role(), QAccessible::Slider);
        QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Bass level"));
        QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("50 %"));
        // Levels are shown in per cent: 0.5 reads 50, and setting 80 reaches the delegate exactly
        // once as 0.8.
        QCOMPARE(slider->valueInterface()->currentValue().toInt(), 50);
        slider->valueInterface()->setCurrentValue(80);
        QCOMPARE(delegate.levels.size(), std::size_t{1});
        QCOMPARE(delegate.levels.back(), 0.8);
        // Mute is child 0 and solo is child 1, both named with the strip's title.
        QCOMPARE(slider->childCount(), 2);
        QAccessibleInterface* mute = slider->child(0);
        QCOMPARE(mute->text(QAccessible::Name), QStringLiteral("Mute Bass"));
        QCOMPARE(slider->child(1)->text(QAccessible::Name), QStringLiteral("Solo Bass"));
        QVERIFY(mute->state().checkable);
        QVERIFY(!mute->state().checked);
        press(mute);
        QVERIFY(mute->state().checked);
        QCOMPARE(delegate.mutes, std::vector<bool>{true});
        // The disabled state follows the widget's enabled flag.
        strip.setEnabled(false);
        QVERIFY(slider->state().disabled);
    }

    // The sub-genre list has a heading per genre and a pressable item per sub-genre.
    void subGenresAreListItems() {
        SubGenreListView list;
        list.resize(300, 600);
        // Flattened in order into five children: Rock, Classic, Punk, Funk, Slap.
        list.setSections(
            {{QStringLiteral("Rock"), {QStringLiteral("Classic"), QStringLiteral("Punk")}},
             {QStringLiteral("Funk"), {QStringLiteral("Slap")}}});
        // Rows count sub-genres only, skipping headings: row 1 is Punk, which is child 2, and Slap
        // at child 4 is reported as row 2.
        list.setSelectedRow(1);
        list.show();
        QSignalSpy taps(&list, &SubGenreListView::rowTapped);
        QAccessibleInterface* i = accessible(&list);
        QCOMPARE(i->role(), QAccessible::List);
        QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Sub-genres"));
        QCOMPARE(i->childCount(), 5);
        const QAccessible::Role roles[] = {QAccessible::Heading, QAccessible::ListItem,
                                           QAccessible::ListItem, QAccessible::Heading,
                                           QAccessible::ListItem};
        const char* names[] = {"Rock", "Classic", "Punk", "Funk", "Slap"};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(i->child(c)->role(), roles[c]);
            QCOMPARE(i->child(c)->text(QAccessible::Name), QString::fromLatin1(names[c]));
            QCOMPARE(i->child(c)->parent()->object(), static_cast<QObject*>(&list));
            QCOMPARE(i->indexOfChild(i->child(c)), c);
        }
        QVERIFY(i->child(2)->state().selected);
        QVERIFY(!i->child(1)->state().selected);
        press(i->child(4));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.front().front().toInt(), 2);
        // Headings take no action: either no action interface or one with no actions.
        QVERIFY(!i->child(0)->actionInterface() ||
                i->child(0)->actionInterface()->actionNames().isEmpty());
    }
};

#include "ScreenReaderTest.moc"

// Factory called by the shared test main, which owns and deletes the returned object.
QObject* newScreenReaderTest() { return new ScreenReaderTest; }
