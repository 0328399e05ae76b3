// Geometry of the timeline and the loop-marker rules of its ruler.
#include <QtTest>

#include "ui/timeline/LoopMarkers.h"
#include "ui/timeline/TimelineMetrics.h"

using namespace korvane;

// Registers BlockZone with Qt's meta-type system. Without it, QTest::addColumn<BlockZone> and
// QFETCH in tapZones would not compile.
Q_DECLARE_METATYPE(BlockZone)

class TimelineRulesTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest pairs each slot with the one of the same name plus _data. The _data slot adds named
    // rows, and the plain slot runs once for each row.
    void barLabelCount_data();
    void barLabelCount();
    void tapZones_data();
    void tapZones();
    void dragSteps_data();
    void dragSteps();
    void scrubFraction_data();
    void scrubFraction();
    void elapsedTime_data();
    void elapsedTime();
    void blockWidths();
    void loopTaps_data();
    void loopTaps();
    void loopsTakenFromTheEngine_data();
    void loopsTakenFromTheEngine();
    void loopsFollowLengthChanges();
    void removingTheLimitsTellsTheService_data();
    void removingTheLimitsTellsTheService();
};

void TimelineRulesTest::barLabelCount_data() {
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<uint>("styleBeats");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<qulonglong>("beats");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("lastBar");
    // Columns are tablet, style beat count, zoomed, beats and content width, then the expected
    // label count and last bar index. A style count of 8 gives 4-beat bars in these rows. So 12
    // beats are bars 0 to 2 but still get 100 labels, and 1440 beats are 360 bars with last index
    // 359.
    QTest::newRow("3 bars still get 100") << true << 8u << false << 12ull << 1024.0 << 100 << 2;
    QTest::newRow("360 bars of 4/4") << true << 8u << false << 1440ull << 86880.0 << 367 << 359;
    // Zoomed, a 400-beat track (100 bars, last index 99) with 30000 points of content asks for 202
    // labels, more than the 100 minimum.
    QTest::newRow("wide strip zoomed wants more")
        << true << 8u << true << 400ull << 30000.0 << 202 << 99;
    // With no style, 6 beats make a bar. 13 beats fill two bars and start a third, so a partial
    // bar counts and the last index is 2.
    QTest::newRow("no style counts 6 beats a bar")
        << false << 0u << false << 13ull << 568.0 << 100 << 2;
    // A style count of 6 gives 3-beat bars: 7 beats reach into bar index 2.
    QTest::newRow("3/4 bars of 3 beats") << true << 6u << false << 7ull << 1024.0 << 100 << 2;
    // Zero beats still report bar index 0, not -1.
    QTest::newRow("empty track has bar 1") << true << 8u << false << 0ull << 1024.0 << 100 << 0;
}

void TimelineRulesTest::barLabelCount() {
    QFETCH(bool, tablet);
    QFETCH(uint, styleBeats);
    QFETCH(bool, zoomed);
    QFETCH(qulonglong, beats);
    QFETCH(double, contentWidth);
    QFETCH(int, labels);
    QFETCH(int, lastBar);
    // The setters run before barLabelCount. The count it returns then feeds lastBarIndex. The last
    // argument is a fixed 1024.0 in every row.
    TimelineMetrics metrics(tablet);
    metrics.setStyleBeatCount(styleBeats);
    metrics.setZoomed(zoomed);
    const int count = metrics.barLabelCount(beats, contentWidth, 1024.0);
    QCOMPARE(count, labels);
    QCOMPARE(metrics.lastBarIndex(beats, count), lastBar);
}

void TimelineRulesTest::tapZones_data() {
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("last");
    QTest::addColumn<BlockZone>("zone");
    // A phone block of 8 beats is 240 points wide, the last one 252.
    QTest::newRow("phone 5 from the left") << false << 5.0 << 240.0 << false << BlockZone::Left;
    QTest::newRow("phone last block 20 from the right")
        << false << 232.0 << 252.0 << true << BlockZone::Right;
    QTest::newRow("phone other block 20 from the right")
        << false << 220.0 << 240.0 << false << BlockZone::Body;
    // On the tablet the left zone ends between 23 and 24 points. A point 10 from the right end is
    // already Right.
    QTest::newRow("tablet 23 from the left") << true << 23.0 << 480.0 << false << BlockZone::Left;
    QTest::newRow("tablet 24 from the left") << true << 24.0 << 480.0 << false << BlockZone::Body;
    QTest::newRow("tablet 10 from the right")
        << true << 470.0 << 480.0 << false << BlockZone::Right;
}

void TimelineRulesTest::tapZones() {
    QFETCH(bool, tablet);
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(bool, last);
    QFETCH(BlockZone, zone);
    // zoneAt takes the x inside the block, the block's width, and whether it is the track's last
    // block.
    QCOMPARE(TimelineMetrics(tablet).zoneAt(x, width, last), zone);
}

void TimelineRulesTest::dragSteps_data() {
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("step");
    // The tablet's unzoomed beat is 60 points. A travel of 59 either way gives no step, and 61
    // gives one step signed by direction.
    QTest::newRow("less than a beat right") << false << 100.0 << 159.0 << 0;
    QTest::newRow("less than a beat left") << false << 100.0 << 41.0 << 0;
    QTest::newRow("past a beat right") << false << 100.0 << 161.0 << 1;
    QTest::newRow("past a beat left") << false << 100.0 << 39.0 << -1;
    // Zoomed, a beat is 75 points: 70 points still give 0, and 76 give 1.
    QTest::newRow("zoomed beat is 75") << true << 100.0 << 170.0 << 0;
    QTest::newRow("zoomed past 75") << true << 100.0 << 176.0 << 1;
}

void TimelineRulesTest::dragSteps() {
    QFETCH(bool, zoomed);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, step);
    // Every row uses the tablet metrics; only the zoom varies.
    TimelineMetrics metrics(true);
    metrics.setZoomed(zoomed);
    QCOMPARE(metrics.dragStep(from, to), step);
}

void TimelineRulesTest::scrubFraction_data() {
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("fraction");
    // On a 1024-wide tablet the scrub area maps x 364 to fraction 0 and x 984 to 1, a span of 620
    // points. The result is not capped at 1: x 1024 gives 660/620. x 340 still gives 0, while x
    // 300 gives -1.
    QTest::newRow("tablet left end") << true << 1024.0 << 364.0 << 0.0;
    QTest::newRow("tablet right end") << true << 1024.0 << 984.0 << 1.0;
    QTest::newRow("tablet inside the margin") << true << 1024.0 << 340.0 << 0.0;
    QTest::newRow("tablet far right goes past 1") << true << 1024.0 << 1024.0 << 660.0 / 620.0;
    QTest::newRow("tablet left of the area") << true << 1024.0 << 300.0 << -1.0;
    // On phones the area is 413 points wide on a 568 screen and 325 on a 480 screen. It ends at
    // the right edge, so its middle sits half a width in from the right.
    QTest::newRow("wide phone middle") << false << 568.0 << 568.0 - 413.0 / 2 << 0.5;
    QTest::newRow("small phone middle") << false << 480.0 << 480.0 - 325.0 / 2 << 0.5;
}

void TimelineRulesTest::scrubFraction() {
    QFETCH(bool, tablet);
    QFETCH(double, screen);
    QFETCH(double, x);
    QFETCH(double, fraction);
    // The same screen value is passed for both width arguments.
    QCOMPARE(TimelineMetrics(tablet).scrubFraction(x, screen, screen), fraction);
}

void TimelineRulesTest::elapsedTime_data() {
    QTest::addColumn<double>("beats");
    QTest::addColumn<double>("secondsPerBeat");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("text");
    // The text is minutes, seconds and hundredths of a second. 10 beats × 0.5 s = 5 s gives
    // 00:05:00, and double speed halves that to 2.5 s, 00:02:50.
    QTest::newRow("10 beats at half a second") << 10.0 << 0.5 << 1.0 << "00:05:00";
    QTest::newRow("at double speed") << 10.0 << 0.5 << 2.0 << "00:02:50";
    // 8000 × 0.5 = 4000 s, which is 66 minutes 40 seconds. Minutes are not folded into hours.
    QTest::newRow("minutes not wrapped") << 8000.0 << 0.5 << 1.0 << "66:40:00";
    QTest::newRow("zero") << 0.0 << 0.5 << 1.0 << "00:00:00";
}

void TimelineRulesTest::elapsedTime() {
    QFETCH(double, beats);
    QFETCH(double, secondsPerBeat);
    QFETCH(double, speed);
    QFETCH(QString, text);
    // elapsedTime is static and returns a std::string, hence the conversion to QString.
    QCOMPARE(QString::fromStdString(TimelineMetrics::elapsedTime(beats, secondsPerBeat, speed)),
             text);
}

void TimelineRulesTest::blockWidths() {
    TimelineMetrics metrics(true);
    // On the tablet, unzoomed, 8 beats span 480 points and 4 beats 240. The 2-beat block spans 144
    // (720 to 864), not 120.
    QCOMPARE(metrics.blockEdges({8, 4, 2}), (std::vector<double>{0, 480, 720, 864}));
    metrics.setZoomed(true);
    // Zoomed, 8 beats span 600 points and 4 beats 324. The play head at beat 10 sits at 750, 75
    // points per beat.
    QCOMPARE(metrics.blockEdges({8, 4}), (std::vector<double>{0, 600, 924}));
    QCOMPARE(metrics.playHeadX(10.0), 750.0);
    // contentWidth adds 480 points to the 924 of the blocks when given 1024.
    QCOMPARE(metrics.contentWidth(924.0, 1024.0), 924.0 + 480.0);
    QCOMPARE(metrics.editZoom(6), 1.0);
    QCOMPARE(TimelineMetrics(false).editZoom(2), 1.3);
}

// Loop taps: a script of l<i> / r<i> taps on bar labels of a track whose last bar is 5
// (T = 4), starting from the whole track; each step shows the markers and what the service got.
void TimelineRulesTest::loopTaps_data() {
    // Markers print as start..end, with '-' for no end. Each service entry is start,end as told.
    // The end is told as a bar number one past the end index (index 4 is told as 5), and as -1
    // when there is no end.
    QTest::addColumn<QString>("taps");
    QTest::addColumn<QString>("markers");
    QTest::addColumn<QStringList>("service");
    // The first r4 removes the end (told -1); the second puts it back on the last bar (told 5).
    QTest::newRow("end at the last bar tapped again clears it, then sets it")
        << "r4 r4"
        << "0..4" << QStringList{"0,-1", "0,5"};
    QTest::newRow("end on another bar") << "r2"
                                        << "0..2" << QStringList{"0,3"};
    // r9 points past label 4, so the end lands on the last bar.
    QTest::newRow("end beyond the track is the last bar") << "r2 r9"
                                                          << "0..4" << QStringList{"0,3", "0,5"};
    QTest::newRow("end tapped again moves it to the last bar")
        << "r2 r2"
        << "0..4" << QStringList{"0,3", "0,5"};
    QTest::newRow("start after the end is ignored") << "r2 l3"
                                                    << "0..2" << QStringList{"0,3"};
    QTest::newRow("end before the start is ignored") << "l3 r2"
                                                     << "3..4" << QStringList{"3,5"};
    // l2 then r2 makes a one-bar loop: start index 2, end told as 3.
    QTest::newRow("single bar loop") << "l2 r2"
                                     << "2..2" << QStringList{"2,5", "2,3"};
    QTest::newRow("start tapped again goes to the first bar")
        << "l2 l2"
        << "0..4" << QStringList{"2,5", "0,5"};
    QTest::newRow("start may sit on the end") << "r2 l2"
                                              << "2..2" << QStringList{"0,3", "2,3"};
    // With no end, a start on the last bar is taken and the end stays unset.
    QTest::newRow("no end: any start is allowed") << "r4 l4"
                                                  << "4..-" << QStringList{"0,-1", "4,-1"};
}

void TimelineRulesTest::loopTaps() {
    QFETCH(QString, taps);
    QFETCH(QString, markers);
    QFETCH(QStringList, service);
    QStringList told;
    // The callback records every start,end pair the markers send to the service.
    LoopMarkers loops([&](std::int64_t start, std::int64_t end) {
        told << QStringLiteral("%1,%2").arg(start).arg(end);
    });
    // 100 labels and a last bar of 4 match the T = 4 track the rows describe.
    loops.setLabelCount(100);
    loops.setLastBar(4);
    // The values 0 and 5 stand for the engine's loop over the whole track. Later layouts with the
    // same values report the markers instead of taking the values, as loopsTakenFromTheEngine
    // checks.
    loops.layoutLoops(0, 5);
    QVERIFY(told.isEmpty());  // the first layout reads the engine and tells nobody
    for (const QString& tap : taps.split(' ')) {
        const int index = tap.mid(1).toInt();
        // leftPressed and rightPressed return whether the tap was taken. Only a taken tap is
        // followed by a layout, so ignored taps add nothing to told.
        const bool taken = tap[0] == 'l' ? loops.leftPressed(index) : loops.rightPressed(index);
        if (taken) loops.layoutLoops(0, 5);
    }
    // start() and end() are optionals. An absent start prints -1 and an absent end prints '-'.
    const QString end = loops.end() ? QString::number(*loops.end()) : QStringLiteral("-");
    QCOMPARE(QStringLiteral("%1..%2").arg(loops.start().value_or(-1)).arg(end), markers);
    QCOMPARE(told, service);
}

void TimelineRulesTest::loopsTakenFromTheEngine_data() {
    QTest::addColumn<qlonglong>("engineStart");
    QTest::addColumn<qlonglong>("engineEnd");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The engine's end is a bar number one past the end index, so 5 becomes index 4. A start of -1
    // becomes 0, and an end of -1 stays absent. An end of 0, or one past the last bar (20 against
    // 7), becomes the last bar.
    QTest::newRow("bars 3 to 5") << 2ll << 5ll << 2 << 4;
    QTest::newRow("no start") << -1ll << 5ll << 0 << 4;
    QTest::newRow("no end") << 0ll << -1ll << 0 << -1;
    QTest::newRow("end 0 is the last bar") << 0ll << 0ll << 0 << 7;
    QTest::newRow("end beyond the track is the last bar") << 0ll << 20ll << 0 << 7;
}

void TimelineRulesTest::loopsTakenFromTheEngine() {
    QFETCH(qlonglong, engineStart);
    QFETCH(qlonglong, engineEnd);
    QFETCH(int, start);
    QFETCH(int, end);
    int calls = 0;
    LoopMarkers loops([&](std::int64_t, std::int64_t) { ++calls; });
    loops.setLabelCount(100);
    loops.setLastBar(7);
    // The first layout returns true, takes the engine's values and tells nobody.
    QVERIFY(loops.layoutLoops(engineStart, engineEnd));
    QCOMPARE(loops.start().value_or(-1), start);
    QCOMPARE(loops.end().value_or(-1), end);
    QCOMPARE(calls, 0);
    // A second layout with the same values returns false and tells the service exactly once.
    QVERIFY(!loops.layoutLoops(engineStart, engineEnd));
    QCOMPARE(calls, 1);
}

void TimelineRulesTest::loopsFollowLengthChanges() {
    LoopMarkers loops(nullptr);
    loops.setLabelCount(100);
    loops.setLastBar(4);
    // The markers start at start 1 and end 4, which is the last bar.
    loops.layoutLoops(1, 5);
    // The last bar removed: the end on it follows to the new last bar.
    loops.setLastBar(3);
    // trackLengthChanged returns true here, where a marker moved, and false below, where none did.
    QVERIFY(loops.trackLengthChanged());
    QCOMPARE(loops.end().value_or(-1), 3);
    QCOMPARE(loops.start().value_or(-1), 1);
    // An end well inside the track stays where it is when the track grows by a block...
    loops.rightPressed(1);
    loops.setLastBar(5);
    QVERIFY(!loops.trackLengthChanged());
    QCOMPARE(loops.end().value_or(-1), 1);
    // ...but an added block takes it to the new last bar.
    QVERIFY(loops.didAddTrackItem());
    QCOMPARE(loops.end().value_or(-1), 5);
    QVERIFY(!loops.didAddTrackItem());
    // A start at or after the last bar goes back to the first.
    loops.leftPressed(5);
    loops.setLastBar(2);
    QVERIFY(loops.trackLengthChanged());
    QCOMPARE(loops.start().value_or(-1), 0);
    QCOMPARE(loops.end().value_or(-1), 2);
    // trackChanged clears the flag that initialLoopsDone reports.
    loops.trackChanged();
    QVERIFY(!loops.initialLoopsDone());
}

void TimelineRulesTest::removingTheLimitsTellsTheService_data() {
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("lastBar");
    QTest::addColumn<QString>("told");
    // The end told is the number of the track's last bar, as the ruler shows it; the labels
    // beyond the track (the ruler keeps them after a shorter rebuild) are not part of it.
    QTest::newRow("labels beyond the track") << 120 << 30 << "0,31";
    QTest::newRow("the builder's longest track") << 360 << 359 << "0,360";
    QTest::newRow("rebuilt to two bars") << 714 << 1 << "0,2";
}

void TimelineRulesTest::removingTheLimitsTellsTheService() {
    QFETCH(int, labels);
    QFETCH(int, lastBar);
    QFETCH(QString, told);
    QStringList heard;
    LoopMarkers loops([&](std::int64_t start, std::int64_t end) {
        heard << QStringLiteral("%1,%2").arg(start).arg(end);
    });
    loops.setLabelCount(labels);
    loops.setLastBar(lastBar);
    // The loop 3..6 set first is replaced by the whole track: start 0, end on lastBar, told as
    // lastBar + 1.
    loops.layoutLoops(3, 6);
    loops.removeLimits();
    QCOMPARE(loops.start().value_or(-1), 0);
    QCOMPARE(loops.end().value_or(-1), lastBar);
    QCOMPARE(heard, QStringList{told});
}

// These rules tests create no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TimelineRulesTest)
#include "TimelineRulesTest.moc"
