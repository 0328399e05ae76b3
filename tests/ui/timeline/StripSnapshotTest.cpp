// The strip copied from its snapshot while it scrolls looks exactly as it does drawn view by view,
// whatever changes on it meanwhile.
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "ui/base/VXImageCache.h"
#include "ui/base/VXLabel.h"
#include "ui/support/ScaledRender.h"
#include "ui/timeline/VXTrackScrollView.h"

using namespace korvane;
using korvane::test::renderScaled;

namespace {

constexpr qreal kScale = korvane::test::kWindowScale;

// A strip with blocks (each with a label), a text field and a play head on it.
struct Strip {
    // Both strips scroll through this view; it holds the content view that every block and the
    // play head are parented to.
    VXTrackScrollView view;
    // Blocks in creation order; the change lambdas reach block 1 and its label through index 1 of
    // these vectors.
    std::vector<VXView*> blocks;
    std::vector<VXLabel*> labels;
    QLineEdit* field = nullptr;
    VXView* playHead = nullptr;

    // The flag is the only difference between the two strips a row builds, so any difference in
    // their pictures comes from the snapshot path. Block i starts at x = 7 + 290.5 * i, so odd
    // blocks sit on half pixels (block 1 at 297.5, block 9 at 2621.5 ending at 2891.5, inside the
    // 3000 content width), and each block is 270 wide with a 20.5 gap to the next.
    explicit Strip(bool snapshots) {
        view.setSnapshotsWhileMoving(snapshots);
        view.resize(600, 200);
        view.setBeatWidth(60);
        view.setHeaderHeight(40);
        view.setContentWidth(3000);
        VXView* content = view.contentView();
        for (int i = 0; i < 10; ++i) {
            auto* block = new VXView(content);
            block->setBackgroundColor(QColor::fromHsv(36 * i, 160, 200));
            block->setCornerRadius(8);
            block->setFrame(QRectF(7 + 290.5 * i, 60, 270, 90));
            auto* label = new VXLabel(block);
            label->setFrame(QRectF(10, 20, 200, 40));
            label->setText(QStringLiteral("Block %1").arg(i + 1));
            blocks.push_back(block);
            labels.push_back(label);
        }
        // A real widget inside a block, so typing shows whether the snapshot follows child widgets
        // as well as drawn views.
        field = new QLineEdit(blocks[2]);
        field->setGeometry(10, 60, 150, 24);
        field->setText(QStringLiteral("comment"));
        playHead = new VXView(content);
        playHead->setBackgroundColor(Qt::white);
        // Marked with setPaintedOverSnapshot; the "play head moved" row checks that its new frame
        // still shows while the view is snapshotted.
        playHead->setPaintedOverSnapshot(true);
        playHead->setFrame(QRectF(300, 0, 1, 200));
        view.show();
    }
};

// The snapshot lies on whole device pixels, the views drawn one by one on the window's own
// fractional positions: the same picture then differs by less than a pixel's shift, so an edge
// may be blended differently. Every pixel of `a` must lie within the colours `b` has at its
// place and next to it.
bool samePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    // Each channel may fall up to 16 outside the neighbourhood's range, e.g. neighbours with red
    // 100..140 accept red 84..156 in `a`.
    constexpr int kTolerance = 16;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            // Starting at the extremes lets the first neighbour set both bounds.
            int low[3] = {255, 255, 255};
            int high[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Clamping repeats the border row or column, so edge pixels compare against a
                    // smaller neighbourhood.
                    const QRgb q = b.pixel(std::clamp(x + dx, 0, a.width() - 1),
                                           std::clamp(y + dy, 0, a.height() - 1));
                    const int channels[3] = {qRed(q), qGreen(q), qBlue(q)};
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], channels[c]);
                        high[c] = std::max(high[c], channels[c]);
                    }
                }
            }
            // Alpha is not compared, only red, green and blue.
            const int mine[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int c = 0; c < 3; ++c) {
                // The test is one-sided: `a` must fit within `b`, not the reverse, which is why
                // the test calls it both ways.
                if (mine[c] < low[c] - kTolerance || mine[c] > high[c] + kTolerance) {
                    qWarning("differs at %d,%d", x, y);
                    return false;
                }
            }
        }
    }
    return true;
}

using Change = std::function<void(Strip&)>;

}  // namespace

// Registers Change so QTest can store it in a data column.
Q_DECLARE_METATYPE(Change)

class StripSnapshotTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { VXImageCache::instance().setDevicePixelRatio(kScale); }
    void cleanup() { VXImageCache::instance().setDevicePixelRatio(0.0); }

    // Each row's change is applied in the same way to both strips after they have scrolled, so
    // their pictures must still agree.
    void aChangeWhileScrollingShowsAsDrawnViewByView_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << Change([](Strip&) {});
        QTest::newRow("a label's text")
            << Change([](Strip& s) { s.labels[1]->setText(QStringLiteral("Fill")); });
        QTest::newRow("a block's colour")
            << Change([](Strip& s) { s.blocks[1]->setBackgroundColor(Qt::darkRed); });
        QTest::newRow("a block moved")
            << Change([](Strip& s) { s.blocks[1]->setFrame(QRectF(600, 100, 200, 60)); });
        QTest::newRow("a block hidden") << Change([](Strip& s) { s.blocks[1]->hide(); });
        QTest::newRow("a block faded") << Change([](Strip& s) { s.blocks[1]->setAlpha(0.4); });
        QTest::newRow("a block added") << Change([](Strip& s) {
            auto* added = new VXView(s.view.contentView());
            added->setBackgroundColor(Qt::yellow);
            added->setFrame(QRectF(400, 160, 300, 30));
            added->show();
        });
        QTest::newRow("a block removed") << Change([](Strip& s) { delete s.blocks[1]; });
        QTest::newRow("typing in a text field")
            << Change([](Strip& s) { s.field->setText(QStringLiteral("typed while playing")); });
        QTest::newRow("the play head moved")
            << Change([](Strip& s) { s.playHead->setFrame(QRectF(520, 0, 1, 200)); });
        QTest::newRow("the grid's scale") << Change([](Strip& s) { s.view.setScale(1.5); });
        // A fractional offset, like the 150.6 the test starts from, so the content lands off whole
        // pixels.
        QTest::newRow("scrolled on") << Change([](Strip& s) { s.view.setContentOffset(777.3); });
    }
    void aChangeWhileScrollingShowsAsDrawnViewByView() {
        QFETCH(Change, change);
        Strip moving(true);
        Strip still(false);
        // Both strips scroll to the same fractional offset before anything is compared.
        for (Strip* strip : {&moving, &still}) strip->view.setContentOffset(150.6);
        // Guards that the comparison really sets the snapshot against view-by-view drawing.
        QVERIFY(moving.view.isSnapshotted());
        QVERIFY(!still.view.isSnapshotted());
        QVERIFY(samePicture(renderScaled(moving.view), renderScaled(still.view)));
        QVERIFY(samePicture(renderScaled(still.view), renderScaled(moving.view)));

        change(moving);
        change(still);
        // The change must not end the snapshot, or the comparison would only test drawing against
        // drawing.
        QVERIFY(moving.view.isSnapshotted());
        // Rendered once and used on both sides, so both checks see the same snapshot picture.
        const QImage changed = renderScaled(moving.view);
        QVERIFY(samePicture(changed, renderScaled(still.view)));
        QVERIFY(samePicture(renderScaled(still.view), changed));
    }
};

// QTEST_MAIN builds a full application, which the shown widgets need.
QTEST_MAIN(StripSnapshotTest)

#include "StripSnapshotTest.moc"
