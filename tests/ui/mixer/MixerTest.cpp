/*
 * Tests the mixer screen on the editor rig: fader geometry and the level mapping, meter lights,
 * whether channel titles fit at each window scale, and mute and solo interplay. It also covers
 * empty strips, a held drag against a refresh, title labels and the automation switches, per-block
 * levels in rendered audio, and meters during playback with screenshots. MixerRig opens a demo
 * track and clicks the mixer button to get the VXMixerViewController. The helpers drive the mouse
 * through the top-level window and compare rendered images to find where a title's ink falls.
 * initTestCase sets the animation duration scale to zero so transitions finish at once. The image
 * helpers set VXImageCache's device pixel ratio globally, and the tests reset it to 0.0
 * afterwards.
 */
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/TrackRenderer.h"
#include "model/GenreCatalogue.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXGenre.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/audio/WavFileReader.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/editor/EditorRig.h"
#include "ui/mixer/MixMeterView.h"
#include "ui/mixer/VXMixSlider.h"
#include "ui/mixer/VXMixerViewController.h"
#include "ui/timeline/VXTrackContentPreviewViewController.h"
#include "ui/timeline/VXTrackScrollView.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// QTest mouse events go to the window handle, so widget points must be mapped into window
// coordinates.
QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }

void click(QWidget* widget) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(widget, widget->rect().center()));
}

// Drags the fader of `strip` by `dy` points with the mouse; `release` false keeps it held.
void dragFader(VXMixSlider* strip, double dy, bool release = true) {
    QWindow* window = strip->window()->windowHandle();
    const QPoint start = inWindow(strip, strip->knobView()->geometry().center());
    // dy is rounded to whole pixels, so -81.0 moves the pointer exactly 81 pixels up.
    const QPoint end = start + QPoint(0, static_cast<int>(std::lround(dy)));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // The slider gets a one-pixel move in the drag's direction before the jump to the end point.
    QTest::mouseMove(window, start + QPoint(0, dy > 0 ? 1 : -1));
    QTest::mouseMove(window, end);
    // With `release` false the button stays down, and the caller must send the release itself.
    if (release) QTest::mouseRelease(window, Qt::LeftButton, {}, end);
}

// The editor with its mixer open (through the mixer button) on a track of the given blocks.
struct MixerRig {
    explicit MixerRig(DeviceIdiom idiom = DeviceIdiom::Tablet, const char* demo = "Rock-1a.kvd")
        : rig(idiom) {
        // The demo track is opened through the service, and the loop is drained before the mixer
        // button is clicked.
        rig.core->service().openTrack(EditorRig::demo(demo));
        rig.loop.runUntilIdle();
        open();
    }
    void open() {
        click(rig.editor->button("mixer"));
        // The mixer is looked up as a child of the editor's view. If it is missing, QVERIFY fails
        // the test and returns from open() alone, leaving `mixer` null.
        mixer = rig.editor->view()->findChild<VXMixerViewController*>();
        QVERIFY(mixer);
    }
    KVAudioEngine& engine() { return rig.core->engine(); }
    std::shared_ptr<VXTrack> track() { return engine().currentTrack(); }
    // Loops for the given wall-clock time. Each pass advances the virtual loop by 20 ms and sleeps
    // 5 ms, so virtual time runs ahead of the clock: 0.8 s makes at most 160 passes.
    void pumpRealTime(double seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            rig.loop.advance(0.02);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Returns the first style of the first sub-genre that passes `wanted` and has styles, or null
    // when none does.
    const VXStyle* styleWhere(const std::function<bool(const VXGenre&)>& wanted) {
        for (const auto& genre : rig.core->service().genres()) {
            for (const auto& sub : genre->subGenres()) {
                if (wanted(*sub) && !sub->styles().empty()) return sub->styles().front().get();
            }
        }
        return nullptr;
    }
    EditorRig rig;
    VXMixerViewController* mixer = nullptr;
};

// Averages absolute samples over frames [from, min(to, length)) of every channel, and n counts one
// per channel frame. An empty range gives 0.0 rather than a division by zero.
double meanAbs(const AudioBuffer& buffer, std::int64_t from, std::int64_t to) {
    double sum = 0.0;
    std::int64_t n = 0;
    for (int c = 0; c < buffer.channelCount(); ++c) {
        for (std::int64_t i = from; i < std::min(to, buffer.frameLength()); ++i, ++n)
            sum += std::abs(buffer.channel(c)[i]);
    }
    return n ? sum / n : 0.0;
}

// The strip as a window at `windowScale` shows it: its artwork rendered for that scale and
// painted through a painter scaled to the window.
QImage stripInWindow(VXMixSlider& strip, qreal windowScale) {
    // This sets the shared cache's ratio, which stays set after return; callers reset it to 0.0.
    VXImageCache::instance().setDevicePixelRatio(windowScale);
    // The image is the strip's size times the window scale, so a 100×500 strip at 0.75 gives a
    // 75×375 image.
    QImage image((QSizeF(strip.size()) * windowScale).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(windowScale, windowScale);
    strip.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Saves `image` beside the screenshots, as <name>.png.
void saveImage(const QImage& image, const QString& name) {
    QString folder = qEnvironmentVariable("KORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The pixels where two pictures differ.
QRect differing(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Collects the bounding box of every differing pixel. Identical images give an empty
            // QRect, and both images must be the same size.
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace

class MixerTest : public QObject {
    Q_OBJECT
  private slots:
    // A duration scale of zero makes every animation land on its end state at once.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    void faderPositionAndLevel_data() {
        QTest::addColumn<bool>("tablet");
        QTest::newRow("tablet") << true;
        QTest::newRow("phone") << false;
    }
    void faderPositionAndLevel() {
        QFETCH(bool, tablet);
        MixerRig m(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        VXMixSlider* strip = m.mixer->slider(0);
        const double s = strip->scale();
        // The track is 324 points on tablet and 163 on phone, and its bottom sits at 460 or 235
        // times the strip's scale. Tablet strips may scale from 1.0 to 1.3, while phone strips
        // stay at 1.0.
        QCOMPARE(VXMixSlider::trackLength(), tablet ? 324.0 : 163.0);
        QCOMPARE(strip->scaledTrackBottom(), (tablet ? 460.0 : 235.0) * s);
        QVERIFY(s >= 1.0 && s <= 1.3);
        if (!tablet) QCOMPARE(s, 1.0);
        for (double level : {0.0, 0.25, 0.5, 1.0}) {
            strip->setVolumeLevel(level);
            // The knob bottom is the track bottom minus level × length × scale: on a tablet at s =
            // 1 and level 0.25, that is 460 − 81 = 379.
            QCOMPARE(strip->knobBottom(),
                     strip->scaledTrackBottom() - level * VXMixSlider::trackLength() * s);
        }
        // A drag moves the knob with the pointer; the level follows linearly and is written.
        strip->setVolumeLevel(0.5);
        // Dragging a quarter of the track up from 0.5 should give 0.75. The tolerance is one
        // pixel's worth of level, 1/(324·s) on tablet.
        const double quarter = VXMixSlider::trackLength() * s / 4;
        dragFader(strip, -quarter);
        QVERIFY(std::abs(strip->volumeLevel() - 0.75) < 1.0 / (VXMixSlider::trackLength() * s));
        QCOMPARE(m.engine().currentMixerState()->levelForChannel(0), strip->volumeLevel());
        // After a released drag, the strip no longer counts as touched.
        QVERIFY(!strip->isTouched());
        // Overshooting drags clamp the level at 0.0 and 1.0.
        dragFader(strip, 5000);  // held at the bottom end
        QCOMPARE(strip->volumeLevel(), 0.0);
        dragFader(strip, -5000);
        QCOMPARE(strip->volumeLevel(), 1.0);
        // Wheel and keys nudge it.
        strip->setFocus();
        // One Down key step lowers the level by 0.05, from 1.0 to 0.95, and writes it to channel 0
        // of the engine's mixer state.
        QTest::keyClick(strip, Qt::Key_Down);
        QCOMPARE(strip->volumeLevel(), 0.95);
        QCOMPARE(m.engine().currentMixerState()->levelForChannel(0), 0.95);
    }

    void meterLightsFollowThePower_data() {
        QTest::addColumn<double>("power");
        QTest::addColumn<int>("lit");
        // The rows show the lit count as the power's share of twelve lights, rounded up: 0.01 × 12
        // = 0.12 lights 1, and 0.5 lights 6. Exactly 11/12 lights 11, and anything above it lights
        // 12. A power of 10 also lights 12 and reads back clamped to 1.0.
        QTest::newRow("silence") << 0.0 << 0;
        QTest::newRow("a little") << 0.01 << 1;
        QTest::newRow("half") << 0.5 << 6;
        QTest::newRow("eleven twelfths") << 11.0 / 12.0 << 11;
        QTest::newRow("above eleven twelfths") << 11.0 / 12.0 + 1e-6 << 12;
        QTest::newRow("full scale") << 10.0 << 12;
    }
    void meterLightsFollowThePower() {
        QFETCH(double, power);
        QFETCH(int, lit);
        VXMixSlider strip(1.0);
        strip.setAudioLevel(power);
        QCOMPARE(strip.litLightCount(), lit);
        QCOMPARE(strip.audioLevel(), std::clamp(power, 0.0, 1.0));
    }

    // Every channel's name shows whole, with room to spare, at every window size.
    void titlesFitAtEveryWindowScale_data() {
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<double>("stripScale");
        QTest::addColumn<double>("windowScale");
        // 760/1024 is about 0.742. Each window scale gets two tablet rows, at strip scales 1.0 and
        // 1.3, and one phone row, giving 21 rows in all.
        for (const double window : {0.5, 0.625, 760.0 / 1024.0, 0.75, 0.9375, 1.3, 1.5}) {
            for (const double strip : {1.0, 1.3}) {
                QTest::addRow("tablet, strips at %.1f, window at %.3f", strip, window)
                    << true << strip << window;
            }
            QTest::addRow("phone, window at %.3f", window) << false << 1.0 << window;
        }
    }
    void titlesFitAtEveryWindowScale() {
        QFETCH(bool, tablet);
        QFETCH(double, stripScale);
        QFETCH(double, windowScale);
        LayoutEngine::setIdiom(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        // The guard restores the cache ratio and the idiom even when a QVERIFY returns early.
        const auto restore = qScopeGuard([] {
            VXImageCache::instance().setDevicePixelRatio(0.0);
            LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        });
        VXMixSlider strip(stripScale);
        // The untitled strip is the reference image, so the differing pixels are exactly the
        // title's ink.
        const QImage bare = stripInWindow(strip, windowScale);
        // Inside the strip's margin, clear of its edges by a pixel.
        const double inset = (tablet ? 4.0 : 2.0) * stripScale * windowScale;
        const double right = strip.width() * windowScale - inset;
        for (const char* title : {"DRUMS", "TAMB", "BASS", "PERC", "CONGAS", "SHAKER", "EMPTY",
                                  "HI HAT", "PERCUSSION", "TAMBOURINE"}) {
            strip.setTitle(QString::fromLatin1(title));
            const QRect ink = differing(bare, stripInWindow(strip, windowScale));
            QVERIFY2(!ink.isEmpty(), title);
            // The ink must keep at least one pixel clear of the inset on both sides, and the +1
            // turns QRect's inclusive right edge into an exclusive one.
            QVERIFY2(ink.left() >= inset + 1 && ink.right() + 1 <= right - 1,
                     qPrintable(QStringLiteral("%1: ink %2 to %3 of %4 to %5 at %6 px")
                                    .arg(title)
                                    .arg(ink.left())
                                    .arg(ink.right() + 1)
                                    .arg(inset)
                                    .arg(right)
                                    .arg(strip.titlePointSize())));
            // The ink must also start below the top pixel row and end above the scaled track top.
            QVERIFY2(ink.top() >= 1 && ink.bottom() + 1 < strip.scaledTrackTop() * windowScale,
                     title);
        }
    }

    void muteClearsSoloAndSoloClearsMute() {
        MixerRig m;
        VXMixSlider* one = m.mixer->slider(1);
        const KVMixerState& mix = m.track()->mixerState();
        // Solo on strip 1 is set on the screen, in the track's mixer state and in the engine's
        // solo flag.
        click(one->soloButton());
        QVERIFY(one->solo());
        QVERIFY(mix.soloForChannel(1));
        QVERIFY(m.engine().mixerHasSolo());
        click(one->muteButton());  // mute on a soloed strip clears its solo first
        QVERIFY(one->mute());
        QVERIFY(!one->solo());
        QVERIFY(mix.muteForChannel(1));
        QVERIFY(!mix.soloForChannel(1));
        QVERIFY(!m.engine().mixerHasSolo());
        one->setFocus();
        // The S key toggles solo, so the second press below turns it off and leaves no solo in the
        // mixer.
        QTest::keyClick(one, Qt::Key_S);  // solo on a muted strip clears its mute first
        QVERIFY(one->solo());
        QVERIFY(!one->mute());
        QVERIFY(!mix.muteForChannel(1));
        QVERIFY(mix.soloForChannel(1));
        QTest::keyClick(one, Qt::Key_S);
        QVERIFY(!m.engine().mixerHasSolo());
        // The screen shows the track's mutes and solos when it is refreshed.
        m.engine().setMute(true, 0);
        // A change made on the engine shows on the strips only after updateMixer.
        m.mixer->updateMixer();
        QVERIFY(m.mixer->slider(0)->mute());
    }

    void emptyStripsIgnoreTouchesAndStayDark() {
        MixerRig m;
        const VXStyle* style = m.styleWhere([](const VXGenre& g) {
            // Only genres with fewer channel descriptors than strips leave any strip empty.
            return g.channelDescriptors().size() < VXMixerViewController::kStripCount;
        });
        if (!style) QSKIP("the content pack has no genre with fewer than four channels");
        m.rig.core->service().setCurrentStyle(style);
        m.rig.loop.runUntilIdle();
        const auto& descriptors = m.engine().currentGenre()->channelDescriptors();
        // Strips from descriptors.size() − 1 on are empty, so three descriptors leave strips 2 and
        // up empty.
        const int firstEmpty = static_cast<int>(descriptors.size()) - 1;
        for (int i = 0; i < VXMixerViewController::kStripCount; ++i) {
            VXMixSlider* strip = m.mixer->slider(i);
            const bool empty = i >= firstEmpty;
            QCOMPARE(strip->isEnabled(), !empty);
            QCOMPARE(strip->title(), empty ? QStringLiteral("EMPTY")
                                           : QString::fromStdString(descriptors[i]).toUpper());
            // Empty strips are disabled, titled EMPTY and covered by the visible veil.
            QCOMPARE(strip->veilView()->isVisible(), empty);
        }
        // Under the chosen genre, firstEmpty is at most kStripCount − 2, so the last strip is
        // always empty.
        VXMixSlider* empty = m.mixer->slider(VXMixerViewController::kStripCount - 1);
        click(empty->muteButton());
        click(empty->soloButton());
        QVERIFY(!empty->mute() && !empty->solo());
        // A drag on an empty strip leaves its level at 0.0, and an audio level lights none of its
        // lights.
        dragFader(empty, -100);
        QCOMPARE(empty->volumeLevel(), 0.0);
        empty->setAudioLevel(1.0);
        QCOMPARE(empty->litLightCount(), 0);
        QCOMPARE(empty->focusPolicy(), Qt::NoFocus);
        saveScreenshot(*m.rig.stage, QStringLiteral("mixer-tablet-empty-strips"));
    }

    void aDragDuringARefreshWins() {
        MixerRig m;
        VXMixSlider* strip = m.mixer->slider(0);
        strip->setVolumeLevel(0.5);
        // The button is still held after a quarter-track drag up from 0.5, so the strip counts as
        // touched.
        dragFader(strip, -VXMixSlider::trackLength() * strip->scale() / 4, false);
        QVERIFY(strip->isTouched());
        const double held = strip->volumeLevel();
        QVERIFY(std::abs(held - 0.5) > 0.1);
        // The level is changed behind the held strip and the change notification is posted. The
        // strip keeps its value, and that value ends up back in the mixer state.
        m.engine().currentMixerState()->setLevel(0.1, 0);  // the block's level, elsewhere
        m.rig.core->notifications().post(kMixerStateChangedNotification, &m.engine());
        QCOMPARE(strip->volumeLevel(), held);
        QCOMPARE(m.engine().currentMixerState()->levelForChannel(0), held);
        // The release is sent where the knob now sits, as a real pointer would lift.
        QTest::mouseRelease(strip->window()->windowHandle(), Qt::LeftButton, {},
                            inWindow(strip, strip->knobView()->geometry().center()));
        QVERIFY(!strip->isTouched());
        m.engine().currentMixerState()->setLevel(0.2, 0);
        m.rig.core->notifications().post(kMixerStateChangedNotification, &m.engine());
        // Once released, the strip takes the next refreshed level of 0.2.
        QCOMPARE(strip->volumeLevel(), 0.2);
    }

    void titlesAutomationAndSwitches() {
        MixerRig m;
        VXMixerViewController& mixer = *m.mixer;
        // The demo's track name shows first. Once the name is cleared and a key is changed, the
        // label shows the parent genre's name with an asterisk for unsaved.
        QCOMPARE(mixer.genreLabel()->text(), QStringLiteral("Garage Anthem"));
        m.track()->setTrackName(std::nullopt);
        m.track()->trackItemAtIndex(0)->setKey(1);  // unsaved now
        mixer.updateTitleLabels();
        const VXGenre* genre = m.engine().currentGenre();
        QCOMPARE(mixer.genreLabel()->text(),
                 QString::fromStdString(genre->parentGenre()->name()) + "*");
        QCOMPARE(mixer.subGenreLabel()->text(), QString::fromStdString(genre->name()));
        // The Read button mirrors the engine's block-level mixing. Off turns it off and makes the
        // track's own mixer state current.
        QCOMPARE(mixer.automationReadButton()->isSelected(), m.engine().usesBlockLevelMixing());
        click(mixer.automationOffButton());
        QVERIFY(!m.engine().usesBlockLevelMixing());
        QVERIFY(mixer.automationOffButton()->isSelected());
        QVERIFY(!mixer.automationReadButton()->isSelected());
        QCOMPARE(m.engine().currentMixerState(), &m.track()->mixerState());
        const bool metronomeMuted = m.engine().isMetronomeMute();
        click(mixer.metronomeButton());
        QCOMPARE(m.engine().isMetronomeMute(), !metronomeMuted);
        // After the toggle, the metronome button is selected exactly when the metronome was muted
        // before it.
        QCOMPARE(mixer.metronomeButton()->isSelected(), metronomeMuted);
        const bool cymbalMuted = m.engine().isCymbalMute();
        click(mixer.cymbalButton());
        QCOMPARE(m.engine().isCymbalMute(), !cymbalMuted);
    }

    void blockLevelsLandInTheBlockAndAreHeardFromItsBoundary() {
        MixerRig m;
        // Two normal blocks of the style's length.
        const auto style = m.engine().currentStyle();
        auto track = std::make_shared<VXTrack>();
        // Two blocks, each as long as the style's beat count, are used so that the block boundary
        // falls at a known frame.
        track->setTrackItems({std::make_shared<VXTrackItem>(0, 0, 0, style->beatCount()),
                              std::make_shared<VXTrackItem>(0, 0, 0, style->beatCount())});
        m.rig.core->service().setCurrentTrack(track);
        // Posting the track change makes the mixer's block preview rebuild, which should then show
        // two blocks.
        m.rig.core->notifications().post(kTrackChangedNotification, &m.rig.core->service());
        m.rig.loop.runUntilIdle();
        QCOMPARE(m.mixer->previewViewController()->trackItemCount(), std::size_t(2));
        // Choose block 2 in the strip: automation goes on and the faders edit that block.
        click(m.mixer->automationOffButton());
        m.mixer->previewViewController()->trackButtonTapped(1);
        QVERIFY(m.engine().usesBlockLevelMixing());
        QVERIFY(m.mixer->automationReadButton()->isSelected());
        QCOMPARE(m.engine().currentMixerState(), track->trackItemAtIndex(1)->blockMixerState());
        const auto& descriptors = m.engine().currentGenre()->channelDescriptors();
        // One fewer channel than descriptors, capped at the strip count, matches the strips that
        // are not empty.
        const int channels = static_cast<int>(descriptors.size()) - 1;
        for (int i = 0; i < channels && i < VXMixerViewController::kStripCount; ++i)
            dragFader(m.mixer->slider(i), 5000);
        for (int i = 0; i < channels && i < VXMixerViewController::kStripCount; ++i) {
            QCOMPARE(track->trackItemAtIndex(1)->blockMixerState()->levelForChannel(i), 0.0);
            QVERIFY(track->trackItemAtIndex(0)->blockMixerState()->levelForChannel(i) > 0.2);
            QVERIFY(track->mixerState().levelForChannel(i) > 0.2);
        }
        // Rendered: the first block sounds, the second is silent from its boundary on.
        TrackRenderer renderer({m.engine(), m.rig.loop, m.rig.core->notifications(),
                                m.rig.core->service().catalogue().layout(),
                                m.rig.scratch / "temp"});
        // Rendering runs in the background, so the loop is pumped until it finishes to let
        // completion work run on it.
        QVERIFY(renderer.renderTrack(*track, style, true, 1.0));
        while (renderer.isRendering()) {
            m.rig.loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m.rig.loop.runUntilIdle();
        QVERIFY2(renderer.renderedFile(), renderer.lastError().c_str());
        const auto audio = WavFileReader::readAll(*renderer.renderedFile());
        QVERIFY(audio);
        // A block's length in frames is beats × frames per beat, so 16 beats at 22050 frames a
        // beat is 352800 frames.
        const std::int64_t block =
            static_cast<std::int64_t>(style->beatCount()) * m.engine().framesPerBeat();
        // 2205 frames on each side of the boundary are left out of both averages.
        const std::int64_t settle = 2205;  // a fade's length around the boundary
        const double first = meanAbs(*audio, 0, block - settle);
        const double second = meanAbs(*audio, block + settle, 2 * block);
        QVERIFY2(first > 0.005, qPrintable(QString::number(first)));
        // The second block must average below one percent of the first block's level.
        QVERIFY2(second < first / 100.0,
                 qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
    }

    void metersFollowPlaybackAndScreenshots_data() {
        QTest::addColumn<bool>("tablet");
        QTest::newRow("tablet") << true;
        QTest::newRow("phone") << false;
    }
    void metersFollowPlaybackAndScreenshots() {
        QFETCH(bool, tablet);
        MixerRig m(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone, "Funk-7a.kvd");
        QVERIFY(m.mixer->isObservingEngine());
        click(m.mixer->playButton());
        // Playback runs for 0.8 s of wall-clock time so the engine can start and the meters can
        // pick up levels.
        m.pumpRealTime(0.8);
        QVERIFY(m.engine().isPlaying());
        QVERIFY(m.mixer->playButton()->isSelected());
        int lit = 0;
        for (int i = 0; i < VXMixerViewController::kStripCount; ++i)
            lit += m.mixer->slider(i)->litLightCount();
        QVERIFY2(lit > 0, "the meters follow the music");
        // Blocks cannot be chosen while playing.
        QVERIFY(!m.mixer->previewViewController()->scrollView()->isUserInteractionEnabled());
        const QString idiom = tablet ? QStringLiteral("tablet") : QStringLiteral("phone");
        m.mixer->slider(1)->setFocus();
        saveScreenshot(*m.rig.stage, QStringLiteral("mixer-%1-playing").arg(idiom));
        // The whole stage is rendered at three device pixel ratios through the image cache, then
        // the ratio is reset to 0.0.
        for (const qreal scale : {0.75, 1.3, 1.5}) {
            VXImageCache::instance().setDevicePixelRatio(scale);
            QImage shot((QSizeF(m.rig.stage->size()) * scale).toSize(), QImage::Format_RGB32);
            shot.fill(Qt::black);
            QPainter painter(&shot);
            painter.scale(scale, scale);
            m.rig.stage->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            saveImage(shot, QStringLiteral("mixer-%1-window-%2").arg(idiom).arg(scale));
        }
        VXImageCache::instance().setDevicePixelRatio(0.0);
        // Rewind stops playback and clears the play button's selection.
        click(m.mixer->rewindButton());
        m.pumpRealTime(0.2);
        QVERIFY(!m.engine().isPlaying());
        QVERIFY(!m.mixer->playButton()->isSelected());
        // Esc goes back to the editor.
        QWidget* window = m.mixer->view()->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The QPointer turns null when the mixer controller is destroyed, and QTRY_VERIFY waits
        // for Esc to pop it.
        QPointer<VXMixerViewController> guard(m.mixer);
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(MixerTest)
#include "MixerTest.moc"
