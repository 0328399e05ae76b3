// The Set List screen offscreen: building a set by taps, drags and keys, saving and opening it,
// and every control named for a screen reader, at tablet and phone size.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <sstream>

#include "model/GenreCatalogue.h"
#include "service/SetListSession.h"
#include "support/ScratchFolder.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXStagePalette.h"
#include "ui/setlist/VXSetListView.h"

using namespace korvane;

namespace {

namespace fs = std::filesystem;
using Control = VXSetListView::Control;

// The minimal catalogue input the session needs: one family with one sub-genre holding style 1 at
// 100 BPM.
Value descriptor() {
    const Value style{{"Number", 1}, {"BPM", 100}, {"TimeSignature", 0}};
    const Value subGenre{{"Name", "Straight"},
                         {"Folder", "Straight"},
                         {"File", "F"},
                         {"BPM", 100},
                         {"TimeSignature", 0},
                         {"Styles", Value::array({style})},
                         {"Descriptors", Value::array({"DRUMS"})}};
    return Value::array({Value{{"Name", "Family"}, {"SubGenres", Value::array({subGenre})}}});
}

// The idiom is set before the stage is built, so screenSize returns that idiom's size. An
// unexposed window only warns, and cleanup restores Tablet after each test.
std::unique_ptr<VXView> stageFor(DeviceIdiom idiom) {
    LayoutEngine::setIdiom(idiom);
    auto stage = std::make_unique<VXView>();
    stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    stage->setBackgroundColor(VXStagePalette::background());
    stage->show();
    if (!QTest::qWaitForWindowExposed(stage.get())) qWarning("stage not exposed");
    return stage;
}

void tap(QWidget* window, QPointF at) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at.toPoint());
}

// One press, a single move and one release, with no intermediate moves between the two points.
void drag(QWidget* window, QPointF from, QPointF to) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(window->windowHandle(), to.toPoint());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, to.toPoint());
}

// Sends the key to the view itself, not through the window, so it reaches the view even without
// window focus.
void key(QWidget* view, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(view, key, modifiers);
}

// Reduces the set to the first letter of each song's path, so Anthem, Blues and Coda in that order
// read "ABC".
std::string order(const SetListSession& session) {
    std::string paths;
    for (const auto& song : session.set().songs) paths += song.path.substr(0, 1);
    return paths;
}

}  // namespace

class SetListViewTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VXAnimator::setDurationScale(0.0); }
    void cleanup() { LayoutEngine::setIdiom(DeviceIdiom::Tablet); }

    // The whole scenario runs once per idiom, each time with a fresh folder, session and stage.
    void tapsDragsAndKeysBuildTheSet() {
        for (const DeviceIdiom idiom : {DeviceIdiom::Tablet, DeviceIdiom::Phone}) {
            ScratchFolder folder;
            std::vector<fs::path> tracks;
            for (const char* name : {"Anthem", "Blues", "Coda"}) {
                // Each document has style 1, no items, and a TrackName equal to its file name,
                // which is the title the song loader records.
                tracks.push_back(
                    folder.write(std::string("Documents/") + name + ".kvd",
                                 std::string(R"({"Style": 1, "TrackItems": [], "TrackName": ")") +
                                     name + "\"}"));
            }
            std::ostringstream warnings;
            // Catalogue warnings are collected into a stream and not checked.
            const GenreCatalogue catalogue(StorageRoots{}, descriptor(), warnings);
            SetListSession session(catalogue, folder / "Documents", folder / "Resources");
            std::vector<std::string> played;
            // Records each title instead of playing it. Returning true makes every load succeed.
            session.setSongLoader([&played](const LoadedSetSong& song) {
                played.push_back(song.title);
                return true;
            });
            session.newSet("Friday");
            auto stage = stageFor(idiom);
            // Parented to the stage, so it is destroyed with the stage at the end of each
            // iteration.
            auto* view = new VXSetListView(session, tracks, stage.get());
            bool closed = false;
            view->show([&closed] { closed = true; });

            // Tapping a track adds it; the songs show in the order added.
            for (std::size_t i = 0; i < tracks.size(); ++i)
                tap(stage.get(), view->addRow(i).center());
            // The three taps add the rows in index order, giving "ABC".
            QCOMPARE(order(session), std::string("ABC"));
            // Dragging the first song onto the third moves it there.
            drag(stage.get(), view->songRow(0).center(), view->songRow(2).center());
            // Moving the first song onto the third shifts the others up: "ABC" becomes "BCA". The
            // moved song is then selected at index 2.
            QCOMPARE(order(session), std::string("BCA"));
            QCOMPARE(session.selected(), std::optional<std::size_t>(2));
            // Keys: Alt+Up moves the selected song, C, E, P and + set it, Delete removes.
            key(view, Qt::Key_Up, Qt::AltModifier);
            // Alt+Up moves the selected A from index 2 to 1: "BCA" becomes "BAC".
            QCOMPARE(order(session), std::string("BAC"));
            key(view, Qt::Key_C);
            key(view, Qt::Key_E);
            key(view, Qt::Key_P);
            key(view, Qt::Key_Plus);
            // After the move, index 1 holds Anthem. Its 101 BPM is one above the 100 BPM given for
            // style 1 in descriptor().
            const SetListSong& anthem = session.set().songs[1];
            QCOMPARE(anthem.countInBars, 1);
            QCOMPARE(anthem.end, SetListSong::End::kSegue);
            QCOMPARE(anthem.program, std::optional<int>(1));
            QCOMPARE(anthem.bpm, std::optional<std::int64_t>(101));
            // Down selects Coda at index 2, and Delete removes it, leaving "BA".
            key(view, Qt::Key_Down);
            key(view, Qt::Key_Delete);
            QCOMPARE(order(session), std::string("BA"));
            // Return plays the selected song; N goes on to the next.
            key(view, Qt::Key_Up);
            key(view, Qt::Key_Up);
            // Return plays the selected song and N the following one, giving the recorded order
            // Blues, Anthem.
            key(view, Qt::Key_Return);
            key(view, Qt::Key_N);
            QCOMPARE(played, (std::vector<std::string>{"Blues", "Anthem"}));
            view->update();
            saveScreenshot(*stage, idiom == DeviceIdiom::Tablet ? QStringLiteral("set-list-tablet")
                                                                : QStringLiteral("set-list-phone"));

            // Saved under its name, then opened again from the saved sets.
            view->nameField()->setText(QStringLiteral("Gig"));
            // setText does not emit textEdited, which Qt reserves for user edits, so the signal is
            // emitted by hand for the view to take the name.
            emit view->nameField()->textEdited(QStringLiteral("Gig"));
            key(view, Qt::Key_S, Qt::ControlModifier);
            // Ctrl+S writes the set under the edited name, into the documents folder given to the
            // session.
            QVERIFY(fs::exists(folder / "Documents/Gig.kvset"));
            // A copy taken before New clears the set, so it can be compared with the reopened one.
            const SetList saved = session.set();
            view->button(Control::kNew)->sendTap();
            QVERIFY(session.set().songs.empty());
            view->button(Control::kOpen)->sendTap();
            QVERIFY(view->showsSets());
            // With saved sets showing, the first add row is a saved set rather than a track.
            tap(stage.get(), view->addRow(0).center());
            QCOMPARE(session.set(), saved);

            key(view, Qt::Key_Escape);
            // Escape runs the callback given to show.
            QVERIFY(closed);
        }
    }

    // Built with no tracks, since naming does not depend on content. Every listed control must
    // exist and carry a non-empty accessible name.
    void everyControlIsNamed() {
        ScratchFolder folder;
        std::ostringstream warnings;
        const GenreCatalogue catalogue(StorageRoots{}, descriptor(), warnings);
        SetListSession session(catalogue, folder / "Documents", folder / "Resources");
        auto stage = stageFor(DeviceIdiom::Tablet);
        auto* view = new VXSetListView(session, {}, stage.get());
        QVERIFY(!view->accessibleName().isEmpty());
        QVERIFY(!view->nameField()->accessibleName().isEmpty());
        for (const Control control :
             {Control::kUp, Control::kDown, Control::kRemove, Control::kSlower, Control::kFaster,
              Control::kCountIn, Control::kEnd, Control::kProgramDown, Control::kProgramUp,
              Control::kNew, Control::kOpen, Control::kSave, Control::kDone}) {
            QVERIFY(view->button(control) != nullptr);
            QVERIFY(!view->button(control)->accessibleName().isEmpty());
        }
    }
};

QTEST_MAIN(SetListViewTest)
#include "SetListViewTest.moc"
