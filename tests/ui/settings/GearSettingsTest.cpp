// The "Play with Other Gear" panel on its own (a recording gear service stands in for the
// JACK server) and reached from the editor, with tap tempo on the T key.
#include <QApplication>
#include <QTest>

#include "platform/midi/GearService.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXStagePalette.h"
#include "ui/editor/EditorRig.h"
#include "ui/settings/VXGearSettingsView.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Centre click through the window handle, so the panel sees an ordinary mouse press.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Records what the panel applies; refuses the foot switch when told to.
class RecordingGearService final : public GearService {
  public:
    // What available() reports; true by default.
    bool jack = true;
    // When set, apply turns off any request for the foot switch and returns an error.
    bool refuseControl = false;
    GearSettings current;
    // Every settings value passed to apply, in call order; the tests read the last one.
    std::vector<GearSettings> applied;

    bool available() const override { return jack; }
    GearSettings settings() const override { return current; }
    // An empty string means success. On refusal, everything else in the request is kept and only
    // control is forced off. The panel is expected to show the message with its first letter
    // capitalised.
    std::string apply(const GearSettings& settings) override {
        applied.push_back(settings);
        if (refuseControl && settings.control) {
            current = settings;
            current.control = false;
            return "cannot make the JACK port control_in";
        }
        current = settings;
        return {};
    }
    // MIDI learn: the action listening, and a press arriving for it.
    std::optional<ControlAction> learning;
    Learned learned;
    // Refuses with a message unless the foot switch is on in the current settings, so learning
    // depends on an earlier successful apply or on `current` being set directly.
    std::string learn(ControlAction action, Learned done) override {
        if (!current.control) return "switch the foot switch on to learn a press";
        learning = action;
        learned = std::move(done);
        return {};
    }
    void stopLearning() override {
        learning.reset();
        learned = nullptr;
    }
    // Call only while listening, since it dereferences learning. The press becomes the sole
    // binding for the listened action. The callback is moved out and cleared before it is invoked,
    // so it can start or stop learning without clobbering itself.
    void press(ControlMap::Binding binding) {
        binding.action = *learning;
        current.controls.unbind(binding.action);
        current.controls.bind(binding);
        learning.reset();
        const Learned done = std::move(learned);
        learned = nullptr;
        done({});
    }
    // With both clock and control on, the two port names are joined by a comma, which the first
    // test expects in the status line.
    std::string ports() const override {
        std::string out;
        if (current.clock) out = "Korvane:clock_out";
        if (current.control) out += out.empty() ? "Korvane:control_in" : ", Korvane:control_in";
        return out;
    }
};

// Created once and reused; Qt needs a registered touch device before it will deliver touch events.
QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// Press and release are separate sequences; each QTest::touchEvent sequence is committed when its
// temporary is destroyed at the end of the statement.
void touch(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::touchEvent(window, touchScreen()).press(0, at);
    QTest::touchEvent(window, touchScreen()).release(0, at);
}

// Same as the set list test's stage: the idiom is set first so screenSize matches it.
std::unique_ptr<VXView> stageFor(DeviceIdiom idiom) {
    LayoutEngine::setIdiom(idiom);
    auto stage = std::make_unique<VXView>();
    stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    stage->setBackgroundColor(VXStagePalette::background());
    stage->show();
    if (!QTest::qWaitForWindowExposed(stage.get())) qWarning("stage not exposed");
    return stage;
}

}  // namespace

class GearSettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VXAnimator::setDurationScale(0.0); }
    void cleanup() { LayoutEngine::setIdiom(DeviceIdiom::Tablet); }

    void togglesApplyAtOnceAndTheLineSaysWhatIsOpen() {
        auto stage = stageFor(DeviceIdiom::Tablet);
        RecordingGearService service;
        auto* panel = new VXGearSettingsView(&service, stage.get());
        bool closed = false;
        panel->show([&closed] { closed = true; });
        QCOMPARE(panel->statusText(), QStringLiteral("Nothing open on the JACK server"));
        // At this point the status line says nothing is open.
        QVERIFY(!panel->countInButton()->receivesTouches());  // only with the clock

        click(panel->clockButton());
        // A single click produces exactly one apply, so toggles take effect at once rather than on
        // Done.
        QCOMPARE(service.applied.size(), std::size_t{1});
        QVERIFY(service.applied.back().clock);
        QVERIFY(panel->clockButton()->isSelected());
        // Turning the clock on is what makes the count-in button take touches.
        QVERIFY(panel->countInButton()->receivesTouches());
        click(panel->transportButton(JackSyncPorts::Transport::Master));
        QCOMPARE(service.applied.back().transport, JackSyncPorts::Transport::Master);
        QVERIFY(panel->transportButton(JackSyncPorts::Transport::Master)->isSelected());
        QVERIFY(!panel->transportButton(JackSyncPorts::Transport::None)->isSelected());
        // With the foot switch on, the status line names both ports reported by the service.
        click(panel->controlButton());
        QVERIFY(service.applied.back().control);
        QCOMPARE(panel->statusText(),
                 QStringLiteral("Open: Korvane:clock_out, Korvane:control_in"));
        saveScreenshot(*stage, QStringLiteral("gear-settings-tablet"));

        // Keys: I the count-in, F follow, P the foot switch, Escape closes.
        QVERIFY(panel->hasFocus());
        QTest::keyClick(panel, Qt::Key_I);
        QVERIFY(service.applied.back().clockCountIn);
        QTest::keyClick(panel, Qt::Key_F);
        QCOMPARE(service.applied.back().transport, JackSyncPorts::Transport::Follow);
        // P turns the foot switch back off.
        QTest::keyClick(panel, Qt::Key_P);
        QVERIFY(!service.applied.back().control);
        QTest::keyClick(panel, Qt::Key_Escape);
        QVERIFY(closed);
        // QTRY polls, because the panel leaves the stage after the close rather than during it.
        QTRY_VERIFY(!VXGearSettingsView::visibleOn(stage.get()));
    }

    void aRefusalIsShownAndWithoutJackNothingCanBeSwitched() {
        {
            auto stage = stageFor(DeviceIdiom::Phone);
            RecordingGearService service;
            service.refuseControl = true;
            auto* panel = new VXGearSettingsView(&service, stage.get());
            panel->show();
            click(panel->controlButton());
            // After the refusal the button stays off, and the status shows the service's message.
            QVERIFY(!panel->controlButton()->isSelected());
            QCOMPARE(panel->statusText(), QStringLiteral("Cannot make the JACK port control_in"));
            saveScreenshot(*stage, QStringLiteral("gear-settings-phone-refused"));
            click(panel->doneButton());
            QTRY_VERIFY(!VXGearSettingsView::visibleOn(stage.get()));
        }
        auto stage = stageFor(DeviceIdiom::Tablet);
        // With no service, the panel reports that JACK output is needed, and none of the switches
        // take touches.
        auto* panel = new VXGearSettingsView(nullptr, stage.get());
        panel->show();
        QVERIFY(panel->statusText().startsWith(QStringLiteral("Needs the JACK output")));
        for (VXButton* button : {panel->clockButton(), panel->controlButton(),
                                 panel->transportButton(JackSyncPorts::Transport::Master)}) {
            QVERIFY(!button->receivesTouches());
        }
        saveScreenshot(*stage, QStringLiteral("gear-settings-tablet-no-jack"));
    }

    void learnMapsTheNextPressAndStopsWhenAskedOrClosed_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("name");
        QTest::newRow("tablet") << DeviceIdiom::Tablet << "tablet";
        QTest::newRow("phone") << DeviceIdiom::Phone << "phone";
    }
    void learnMapsTheNextPressAndStopsWhenAskedOrClosed() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, name);
        auto stage = stageFor(idiom);
        RecordingGearService service;
        // The foot switch is on from the start, so learn() accepts the first request.
        service.current.control = true;
        auto* panel = new VXGearSettingsView(&service, stage.get());
        panel->show();
        using Kind = ControlMap::Binding::Kind;

        // A finger on "Learn" beside tap tempo: it listens, and says so.
        VXButton* tap = panel->learnButton(ControlAction::TapTempo);
        // A touch, so learning is covered for touch input as well as for the mouse clicks below.
        touch(tap);
        QCOMPARE(service.learning, std::optional(ControlAction::TapTempo));
        QVERIFY(tap->isSelected());
        QCOMPARE(panel->statusText(), QStringLiteral("Press the pedal or pad for Tap tempo"));
        saveScreenshot(*stage, QStringLiteral("gear-settings-%1-learning").arg(name));
        // A pad's note arrives: mapped, and the panel shows it.
        service.press({Kind::Note, 36, ControlMap::kAnyChannel});
        QVERIFY(!panel->learning());
        QVERIFY(!tap->isSelected());
        QCOMPARE(panel->statusText(), QStringLiteral("Learned: Tap tempo is Note 36"));
        saveScreenshot(*stage, QStringLiteral("gear-settings-%1-learned").arg(name));
        // Applying later keeps what was learned.
        click(panel->clockButton());
        // A later apply still carries tap tempo bound to note 36.
        QCOMPARE(service.applied.back().controls.bindingFor(ControlAction::TapTempo)->number, 36);

        // The mouse: learn play / pause, and the same button again stops listening.
        VXButton* play = panel->learnButton(ControlAction::PlayPause);
        click(play);
        QCOMPARE(service.learning, std::optional(ControlAction::PlayPause));
        // A second click on the same button stops listening.
        click(play);
        QCOMPARE(service.learning, std::nullopt);
        QVERIFY(!play->isSelected());
        // Another action's button moves the listening there.
        click(panel->learnButton(ControlAction::Rewind));
        // A click on another action moves listening to that action.
        click(panel->learnButton(ControlAction::PreviousSection));
        QCOMPARE(service.learning, std::optional(ControlAction::PreviousSection));
        // Switching the foot switch off stops listening; nothing can be learned then.
        click(panel->controlButton());
        QCOMPARE(service.learning, std::nullopt);
        QVERIFY(!panel->learnButton(ControlAction::Rewind)->receivesTouches());
        // Turned back on so the key checks below can learn again.
        click(panel->controlButton());
        // Keys: 3 is the third action (next section); closing stops listening.
        QTest::keyClick(panel, Qt::Key_3);
        QCOMPARE(service.learning, std::optional(kControlActions[2]));
        QTest::keyClick(panel, Qt::Key_Escape);
        QCOMPARE(service.learning, std::nullopt);
        QTRY_VERIFY(!VXGearSettingsView::visibleOn(stage.get()));
    }

    void gOpensThePanelAndTTapsTheTempo() {
        EditorRig rig;
        RecordingGearService service;
        // Installed globally so the editor's panel uses it. It is removed at 640, while `service`
        // still exists.
        GearService::install(&service);
        VXTrackEditorViewController& editor = *rig.editor;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        rig.loop.runUntilIdle();
        const VXStyle* style = rig.core->engine().currentStyle();
        QVERIFY(style);
        // The panel is requested through the editor's handler and is expected on the editor's
        // view.
        editor.gearSettingsRequested();
        VXGearSettingsView* panel = VXGearSettingsView::visibleOn(editor.view());
        QVERIFY(panel);
        saveScreenshot(*rig.stage, QStringLiteral("gear-settings-over-editor"));
        click(panel->doneButton());
        QTRY_VERIFY(!VXGearSettingsView::visibleOn(editor.view()));
        GearService::install(nullptr);

        // Four taps 0.4 s apart: 150 BPM, within the style's range.
        QWidget* window = editor.view()->window();
        window->activateWindow();
        // The window must be active for key clicks sent through its handle to reach the editor.
        QVERIFY(QTest::qWaitForWindowActive(window));
        for (int i = 0; i < 4; ++i) {
            // Taps are 0.4 s apart on the rig's clock, which is 60 / 0.4 = 150 BPM.
            if (i > 0) rig.loop.advance(0.4);
            QTest::keyClick(window->windowHandle(), Qt::Key_T);
        }
        // The tapped tempo is clamped to half to one and a half times the style's BPM, then turned
        // into a speed factor. For a 120 BPM style the range is 60 to 180, so 150 stays and the
        // factor is 1.25.
        const double expected =
            std::clamp(150.0, std::round(style->bpm() * 0.5), std::round(style->bpm() * 1.5)) /
            static_cast<double>(style->bpm());
        QCOMPARE(rig.core->engine().speedFactor(), expected);
        // The displayed tempo starts with the rounded BPM, which is 150 in that example.
        QVERIFY(editor.bpmText().startsWith(
            QString::number(static_cast<int>(std::lround(expected * style->bpm())))));
    }
};

QTEST_MAIN(GearSettingsTest)
#include "GearSettingsTest.moc"
