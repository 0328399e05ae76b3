/*
 * Draws a sub-genre's groove guide into an in-memory PDF with Qt's painter. render opens the
 * writer and calls drawPage twice for each style, first for the grooves and then for the fills and
 * ending. drawPage draws the header, shares the vertical room among that page's grids, calls
 * drawGrid for each part and drawLegend for the footer. drawGrid sorts a part's rows into score
 * order with rankOf and draws each step's mark through drawMark, which the legend also uses. All
 * text uses the family in g_family, which loadFonts may replace, so loadFonts must run before
 * render for the condensed face to be used.
 */
#include "GuideWriter.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {
namespace {

// Landscape A4 in points (the writer draws at 72 dots per inch, one unit a point).
constexpr double kPageWidth = 842;
constexpr double kPageHeight = 595;
// The grid columns run from kMargin + kLabelWidth to kPageWidth - kMargin, which leaves 644 points
// for the steps.
constexpr double kMargin = 40;
constexpr double kLabelWidth = 118;
// kGridTop to kGridBottom is the 448-point band shared by all grids of one page, their captions
// and count rows included.
constexpr double kGridTop = 100;
constexpr double kGridBottom = 548;
// These are the fixed costs of each grid: its caption line, the count row above the steps and the
// gap after it. drawPage subtracts them before sharing out row height.
constexpr double kCaptionHeight = 17;
constexpr double kCountHeight = 12;
constexpr double kGridGap = 12;
// Fixed, so two runs write the same bytes (the writer stamps the time of day otherwise).
constexpr const char* kCreationStamp = "20260101000000";

const QColor kInk(0x1d, 0x23, 0x30);
const QColor kGrey(0x6b, 0x73, 0x80);
const QColor kAccent(0xd9, 0x6f, 0x12);
const QColor kStepLine(0xe1, 0xe4, 0xe9);
const QColor kBeatLine(0xa9, 0xb0, 0xba);
const QColor kBarLine(0x3a, 0x42, 0x4d);
const QColor kShade(0xf4, 0xf5, 0xf7);
// This is kAccent at low alpha, laid over the fill steps so the grid lines and marks still show
// through.
const QColor kFillTint(0xd9, 0x6f, 0x12, 0x1c);

// loadFonts overwrites this with the family a font file actually registers.
QString g_family = QStringLiteral("Roboto Condensed");

// All page text goes through this helper, so the family and the kerning choice are the same
// everywhere.
QFont font(double points, bool bold) {
    QFont f(g_family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setKerning(false);  // the same glyph runs however the fonts are hinted
    return f;
}

// Top of the score first: cymbals, toms and snare, kick and pedal, then hand percussion.
int rankOf(DrumVoice voice) {
    // A voice's rank is its position in this list. The five voices not listed (the four
    // cymbal-file voices and the accented click) get 26 and sort below everything else.
    constexpr std::array<DrumVoice, 26> kOrder{
        DrumVoice::kCrash,      DrumVoice::kRide,       DrumVoice::kRideBell,
        DrumVoice::kHatOpen,    DrumVoice::kHat,        DrumVoice::kTomHigh,
        DrumVoice::kTomMid,     DrumVoice::kSnare,      DrumVoice::kSideStick,
        DrumVoice::kBrushTap,   DrumVoice::kBrushSweep, DrumVoice::kTomFloor,
        DrumVoice::kKick,       DrumVoice::kHatPedal,   DrumVoice::kCowbell,
        DrumVoice::kClave,      DrumVoice::kBongoHigh,  DrumVoice::kBongoLow,
        DrumVoice::kCongaHigh,  DrumVoice::kCongaSlap,  DrumVoice::kCongaLow,
        DrumVoice::kTambourine, DrumVoice::kShaker,     DrumVoice::kClap,
        DrumVoice::kSticks,     DrumVoice::kClick};
    const auto at = std::find(kOrder.begin(), kOrder.end(), voice);
    return static_cast<int>(at - kOrder.begin());
}

// Describes one grid on a page: which part of the sheet it shows and the caption written above it.
struct Section {
    PatternSheet::Part part;
    const char* caption;
};

// The first page of each style.
constexpr std::array<Section, 3> kGrooves{{{PatternSheet::Part::kGrooveA, "Groove A"},
                                           {PatternSheet::Part::kGrooveB, "Groove B"},
                                           {PatternSheet::Part::kGrooveC, "Groove C"}}};
// The second page of each style. Four grids share it, so their rows usually get less height than
// the grooves.
constexpr std::array<Section, 4> kFills{{{PatternSheet::Part::kFillA, "Fill A"},
                                         {PatternSheet::Part::kFillB, "Fill B"},
                                         {PatternSheet::Part::kFillC, "Fill C"},
                                         {PatternSheet::Part::kEnding, "Ending"}}};

// Returns a reordered copy. stable_sort keeps the sheet's own order among rows of equal rank, such
// as several unlisted voices.
std::vector<PatternRow> sortedRows(const std::vector<PatternRow>& rows) {
    std::vector<PatternRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return rankOf(a.voice) < rankOf(b.voice);
    });
    return sorted;
}

// One grid mark in a cell centred on `c`; `r` is the radius of a normal stroke.
void drawMark(QPainter& p, char mark, QPointF c, double r) {
    // The whole mark is wrapped in save and restore, so the pen and brush changes made here never
    // leak into the caller's text drawing.
    p.save();
    p.setPen(Qt::NoPen);
    auto dot = [&](QPointF at, double radius, const QColor& colour) {
        p.setBrush(colour);
        p.drawEllipse(at, radius, radius);
    };
    // Roll strokes are short white diagonals, 1.2 r tall, drawn across the dot. With two strokes
    // they sit ±0.275 r from the centre; with three they sit at -0.55 r, 0 and +0.55 r.
    auto slashes = [&](int count) {
        p.setPen(QPen(Qt::white, std::max(0.8, r * 0.28), Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < count; ++i) {
            const double dx = (i - (count - 1) / 2.0) * r * 0.55;
            p.drawLine(QPointF(c.x() + dx - r * 0.35, c.y() + r * 0.6),
                       QPointF(c.x() + dx + r * 0.35, c.y() - r * 0.6));
        }
        p.setPen(Qt::NoPen);
    };
    switch (mark) {
        case 'X':
            dot(c, r * 1.2, kAccent);
            break;
        case 'x':
            dot(c, r, kInk);
            break;
        // A ghost note is only a ring of radius 0.62 r, smaller than a stroke, so it reads as
        // quieter.
        case 'o':
            p.setPen(QPen(kInk, std::max(0.6, r * 0.25)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, r * 0.62, r * 0.62);
            break;
        case 'r':
        case 'R':
            dot(c, r * (mark == 'R' ? 1.2 : 1.0), mark == 'R' ? kAccent : kInk);
            slashes(2);
            break;
        case 'z':
            dot(c, r, kInk);
            slashes(3);
            break;
        // A flam adds a small grey grace dot below and to the left of the main stroke.
        case 'f':
        case 'F':
            dot(QPointF(c.x() - r * 1.25, c.y() + r * 0.35), r * 0.45, kGrey);
            dot(c, r * (mark == 'F' ? 1.2 : 1.0), mark == 'F' ? kAccent : kInk);
            break;
        default:
            // Digits are graded velocities. Opacity is 0.2 + 0.8·d/9 and radius is r·(0.7 +
            // 0.4·d/9), so '5' is about 64 % opaque at 0.92 r and '9' is fully opaque at 1.1 r.
            // Any other character, '0' and '.' included, draws nothing.
            if (mark >= '1' && mark <= '9') {
                QColor shade = kInk;
                shade.setAlphaF(0.2f + 0.8f * static_cast<float>(mark - '0') / 9.0f);
                dot(c, r * (0.7 + 0.4 * (mark - '0') / 9.0), shade);
            }
            break;
    }
    p.restore();
}

// Labels one step the way it is counted aloud. A beat start gets its beat number. With two steps
// per beat the off-beat gets '&'. With four steps per beat the subdivisions index the string,
// giving 'e', '&' and 'a' (index 0 is never reached, because sub 0 returns earlier). Any other
// subdivision gets a middle dot. Example with four steps per beat: step 5 of a bar is beat 2, sub
// 1, so it shows "e".
QString countLabel(int stepInBar, int stepsPerBeat, int beatsPerBar) {
    const int beat = stepInBar / stepsPerBeat;
    const int sub = stepInBar % stepsPerBeat;
    if (sub == 0) return QString::number(beat % beatsPerBar + 1);
    if (stepsPerBeat == 2) return QStringLiteral("&");
    if (stepsPerBeat == 4) return QString(QLatin1Char("?e&a"[sub]));
    return QStringLiteral("\u00b7");
}

// Draws one part's grid from `top`; returns its bottom.
double drawGrid(QPainter& p, const GuideWriter::Style& style, const Section& section, double top,
                double rowHeight) {
    const PatternSheet& sheet = *style.sheet;
    const auto rows = sortedRows(sheet.grid(section.part));
    // Each row's marks string is read one character per step up to this count.
    const int steps = sheet.blockBeats() * sheet.stepsPerBeat();
    const int barSteps = sheet.beatsPerBar() * sheet.stepsPerBeat();
    const double left = kMargin + kLabelWidth;
    const double right = kPageWidth - kMargin;
    // Example: 8 beats at 4 steps per beat give 32 cells of 644 / 32 ≈ 20.1 points each.
    const double cell = (right - left) / steps;

    p.setPen(kInk);
    p.setFont(font(11.5, true));
    const QString caption = QString::fromLatin1(section.caption);
    p.drawText(QRectF(kMargin, top, kLabelWidth * 2, kCaptionHeight),
               Qt::AlignLeft | Qt::AlignBottom, caption);
    // A positive fill start means the fill takes over partway through the block. Zero means the
    // part fills the whole block, and it then gets neither the note nor the tint.
    const int fillStart = sheet.fillStartStep(section.part);
    if (fillStart > 0) {
        // Where the fill takes over from the groove, counted as a drummer counts.
        const int bar = fillStart / barSteps + 1;
        const int inBar = fillStart % barSteps;
        QString from =
            QStringLiteral("from bar %1, beat %2").arg(bar).arg(inBar / sheet.stepsPerBeat() + 1);
        if (inBar % sheet.stepsPerBeat() != 0)
            from += QStringLiteral(" \u201c%1\u201d")
                        .arg(countLabel(inBar, sheet.stepsPerBeat(), sheet.beatsPerBar()));
        p.setPen(kAccent);
        p.setFont(font(8.5, true));
        // The note starts 10 points after the caption's width. That width is measured in the
        // caption's own font, not in the smaller font now set.
        p.drawText(QRectF(kMargin + QFontMetricsF(font(11.5, true)).horizontalAdvance(caption) + 10,
                          top, 300, kCaptionHeight - 1),
                   Qt::AlignLeft | Qt::AlignBottom, from);
    }
    double y = top + kCaptionHeight;

    // The count above the grid: beat numbers bold, subdivisions light.
    for (int s = 0; s < steps; ++s) {
        // Taking the step modulo the bar makes the count labels restart in every bar.
        const int inBar = s % barSteps;
        const bool onBeat = inBar % sheet.stepsPerBeat() == 0;
        p.setFont(font(onBeat ? 8 : 6.5, onBeat));
        p.setPen(onBeat ? kInk : kGrey);
        p.drawText(QRectF(left + s * cell, y, cell, kCountHeight), Qt::AlignCenter,
                   countLabel(inBar, sheet.stepsPerBeat(), sheet.beatsPerBar()));
    }
    y += kCountHeight;
    const double gridTop = y;

    // Even rows get a shaded band across both the label column and the grid. The label font
    // shrinks with short rows and is capped at 9 points.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QRectF band(kMargin, y, right - kMargin, rowHeight);
        if (r % 2 == 0) p.fillRect(band, kShade);
        p.setPen(kInk);
        p.setFont(font(std::min(9.0, rowHeight * 0.72), true));
        p.drawText(QRectF(kMargin + 4, y, kLabelWidth - 8, rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(GuideWriter::voiceTitle(rows[r].voice)));
        // The channel name is right-aligned in the same label column, and only appears for voices
        // that the style maps to a channel.
        const auto channel = style.channelOf.find(rows[r].voice);
        if (channel != style.channelOf.end()) {
            p.setPen(kGrey);
            p.setFont(font(std::min(6.5, rowHeight * 0.55), false));
            p.drawText(QRectF(kMargin + 4, y, kLabelWidth - 10, rowHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(channel->second));
        }
        y += rowHeight;
    }
    const double gridBottom = y;

    // The tint covers steps fillStart to the end of the block. It is drawn over the row shading
    // but under the lines and marks that follow.
    if (fillStart > 0) {
        p.fillRect(QRectF(left + fillStart * cell, gridTop, (steps - fillStart) * cell,
                          gridBottom - gridTop),
                   kFillTint);
    }
    // Step, beat and bar lines over the shading, then the marks.
    for (int s = 0; s <= steps; ++s) {
        const double x = left + s * cell;
        // s runs up to steps inclusive, so the closing edge is drawn. Every multiple of barSteps,
        // s = 0 included, gets the heavy bar line.
        const bool bar = s % barSteps == 0;
        const bool beat = s % sheet.stepsPerBeat() == 0;
        p.setPen(QPen(bar ? kBarLine : beat ? kBeatLine : kStepLine, bar ? 1.2 : beat ? 0.7 : 0.4));
        p.drawLine(QPointF(x, gridTop), QPointF(x, gridBottom));
    }
    p.setPen(QPen(kBeatLine, 0.5));
    p.drawLine(QPointF(kMargin, gridBottom), QPointF(right, gridBottom));
    p.setRenderHint(QPainter::Antialiasing, true);
    // The mark radius follows the smaller of cell width and row height, so marks fit however the
    // grid is squeezed. Example: a 20.1 × 13.5 cell gives 4.05.
    const double radius = std::min(cell, rowHeight) * 0.3;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Each row's centre is half a row below its top, counted from the same gridTop the label
        // bands used, so marks line up with their labels.
        const double cy = gridTop + (static_cast<double>(r) + 0.5) * rowHeight;
        for (int s = 0; s < steps; ++s) {
            const char mark = rows[r].marks[static_cast<std::size_t>(s)];
            if (mark == '.') continue;
            drawMark(p, mark, QPointF(left + (s + 0.5) * cell, cy), radius);
        }
    }
    // This is the bottom of the last row; the caller adds kGridGap before the next grid.
    return gridBottom;
}

// Draws all the sample marks with their meanings on one line at height y, each mark at radius 3.4.
// Every entry moves x on by 30 points plus its text width.
void drawLegend(QPainter& p, double y) {
    struct Entry {
        char mark;
        const char* text;
    };
    constexpr std::array<Entry, 7> kEntries{{{'X', "accent"},
                                             {'x', "stroke"},
                                             {'o', "ghost note"},
                                             {'5', "softer stroke"},
                                             {'f', "flam"},
                                             {'r', "two-stroke roll"},
                                             {'z', "buzz roll"}}};
    double x = kMargin;
    p.setFont(font(7.5, false));
    for (const auto& entry : kEntries) {
        drawMark(p, entry.mark, QPointF(x + 8, y), 3.4);
        p.setPen(kGrey);
        const QString text = QString::fromLatin1(entry.text);
        p.drawText(QPointF(x + 16, y + 2.6), text);
        x += 30 + QFontMetricsF(p.font()).horizontalAdvance(text);
    }
}

void drawPage(QPainter& p, const GuideWriter::Guide& guide, const GuideWriter::Style& style,
              bool fills, int page, int pages) {
    const PatternSheet& sheet = *style.sheet;
    // Header: where the style lives, the style itself, its tempo and feel.
    p.setPen(kGrey);
    p.setFont(font(9, true));
    p.drawText(QPointF(kMargin, 38),
               QString::fromStdString(guide.parentName + "  /  " + guide.genreName).toUpper());
    p.setPen(kInk);
    p.setFont(font(26, true));
    const QString title = QStringLiteral("Style %1").arg(style.number);
    p.drawText(QPointF(kMargin, 70), title);
    double x = kMargin + QFontMetricsF(p.font()).horizontalAdvance(title) + 18;
    p.setPen(kAccent);
    p.setFont(font(16, true));
    const QString tempo =
        QStringLiteral("%1   %2 BPM").arg(QString::fromStdString(style.meter)).arg(style.bpm);
    p.drawText(QPointF(x, 70), tempo);
    x += QFontMetricsF(p.font()).horizontalAdvance(tempo) + 18;
    p.setPen(kGrey);
    p.setFont(font(9, false));
    QString feel = QStringLiteral("%1 kit").arg(QString::fromStdString(sheet.kit()));
    // Swing is only printed when it is past straight (0.5) and each beat splits evenly in two.
    // Example: 0.62 prints as "swung 62 %".
    if (sheet.swing() > 0.5 && sheet.stepsPerBeat() % 2 == 0)
        feel += QStringLiteral(", swung %1 %").arg(std::lround(sheet.swing() * 100));
    p.drawText(QPointF(x, 70), feel);
    p.setPen(kInk);
    p.setFont(font(14, true));
    p.drawText(QRectF(kMargin, 50, kPageWidth - 2 * kMargin, 24), Qt::AlignRight | Qt::AlignBottom,
               fills ? QStringLiteral("Fills and ending") : QStringLiteral("Grooves"));
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(kMargin, 80), QPointF(kPageWidth - kMargin, 80));

    // The grids share the room left; rows grow up to a comfortable height.
    const Section* sections = fills ? kFills.data() : kGrooves.data();
    const std::size_t count = fills ? kFills.size() : kGrooves.size();
    // The total number of rows over the page's grids decides the row height.
    std::size_t rows = 0;
    for (std::size_t i = 0; i < count; ++i) rows += sheet.grid(sections[i].part).size();
    // Each grid costs 41 points whatever its row count, so a grooves page loses 123 points and a
    // fills page 164.
    const double fixed = static_cast<double>(count) * (kCaptionHeight + kCountHeight + kGridGap);
    // Example: a grooves page with 24 rows gets (448 - 123) / 24 ≈ 13.5 points per row. Sparse
    // pages are capped at 17 and crowded ones floored at 8. max(rows, 1) keeps a page with no rows
    // from dividing by zero.
    const double rowHeight = std::clamp(
        (kGridBottom - kGridTop - fixed) / static_cast<double>(std::max<std::size_t>(rows, 1)), 8.0,
        17.0);
    // The first caption starts at 87, just under the header rule drawn at 80.
    double y = kGridTop - kCaptionHeight + 4;
    for (std::size_t i = 0; i < count; ++i) {
        y = drawGrid(p, style, sections[i], y, rowHeight) + kGridGap;
    }

    // Footer: the legend and where we are.
    drawLegend(p, kPageHeight - 30);
    p.setPen(kGrey);
    p.setFont(font(7.5, false));
    // The footer line is right-aligned above the legend and gives the 1-based page and the total
    // page count.
    p.drawText(QRectF(kMargin, kPageHeight - 36, kPageWidth - 2 * kMargin, 12),
               Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1 groove guide  \u2014  page %2 of %3")
                   .arg(QString::fromStdString(guide.genreName))
                   .arg(page)
                   .arg(pages));
}

}  // namespace

// Tries the regular file, then the bold one. For each file it tries the folders in order and stops
// at the first folder where the file registers, even if it registers with no family. The family of
// the last file that registered wins, and the result is true if either file gave a family.
bool GuideWriter::loadFonts() {
    bool found = false;
    for (const char* file : {"RobotoCondensed-Regular.ttf", "RobotoCondensed-Bold.ttf"}) {
        for (const char* folder :
             {"/usr/share/fonts/truetype/roboto/unhinted/",
              "/usr/share/fonts/truetype/roboto/hinted/", "/usr/share/fonts/truetype/roboto/"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(folder) +
                                                             QString::fromLatin1(file));
            if (id < 0) continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                g_family = families.front();
                found = true;
            }
            break;
        }
    }
    return found;
}

// Gives the titles used for row labels. Voices without a case here, such as the sticks, the clicks
// and the cymbal-file voices, fall back to their pattern-file name.
std::string GuideWriter::voiceTitle(DrumVoice voice) {
    switch (voice) {
        case DrumVoice::kKick:
            return "Kick";
        case DrumVoice::kSnare:
            return "Snare";
        case DrumVoice::kSideStick:
            return "Side stick";
        case DrumVoice::kHat:
            return "Hi-hat";
        case DrumVoice::kHatOpen:
            return "Hi-hat open";
        case DrumVoice::kHatPedal:
            return "Hi-hat foot";
        case DrumVoice::kRide:
            return "Ride";
        case DrumVoice::kRideBell:
            return "Ride bell";
        case DrumVoice::kCrash:
            return "Crash";
        case DrumVoice::kTomHigh:
            return "High tom";
        case DrumVoice::kTomMid:
            return "Mid tom";
        case DrumVoice::kTomFloor:
            return "Floor tom";
        case DrumVoice::kBrushTap:
            return "Brush";
        case DrumVoice::kBrushSweep:
            return "Brush sweep";
        case DrumVoice::kCongaHigh:
            return "Conga high";
        case DrumVoice::kCongaLow:
            return "Conga low";
        case DrumVoice::kCongaSlap:
            return "Conga slap";
        case DrumVoice::kBongoHigh:
            return "Bongo high";
        case DrumVoice::kBongoLow:
            return "Bongo low";
        case DrumVoice::kShaker:
            return "Shaker";
        case DrumVoice::kTambourine:
            return "Tambourine";
        case DrumVoice::kClap:
            return "Claps";
        case DrumVoice::kCowbell:
            return "Cowbell";
        case DrumVoice::kClave:
            return "Clave";
        default:
            return std::string(drumVoiceInfo(voice).name);
    }
}

// The PDF is built into a QByteArray through a QBuffer. The inner scope ends the painter and
// destroys the writer, so the document is complete before its bytes are patched and copied out.
std::string GuideWriter::render(const Guide& guide) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device unit is one point, matching the page constants. Zero
        // margins leave all layout to those constants.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(QString::fromStdString(guide.genreName + " groove guide"));
        writer.setCreator(QStringLiteral("korvane-content-gen"));
        QPainter painter(&writer);
        // Each style gets two pages, grooves then fills. page is 1-based for the footer. newPage
        // is skipped before the first page because the writer already starts on one.
        const int pages = static_cast<int>(guide.styles.size()) * 2;
        int page = 0;
        for (const auto& style : guide.styles) {
            for (bool fills : {false, true}) {
                if (page > 0) writer.newPage();
                ++page;
                drawPage(painter, guide, style, fills, page, pages);
            }
        }
        painter.end();
    }
    // Overwrites the 14 characters after the creation-date key with the fixed stamp, but only if
    // the key is found and that many bytes follow it. The replacement has the same length, so no
    // byte position in the document moves.
    const QByteArray key("/CreationDate (D:");
    const qsizetype at = bytes.indexOf(key);
    if (at >= 0 && at + key.size() + 14 <= bytes.size())
        bytes.replace(at + key.size(), 14, QByteArray(kCreationStamp));
    return bytes.toStdString();
}

}  // namespace korvane
