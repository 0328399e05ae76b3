/*
 * Shows a PDF as a full-screen page: loadView builds a screen-sized root with a bar across the top
 * (title, page label, zoom and close buttons) over a QPdfView, then lays them out. The buttons,
 * pinch, Ctrl+wheel and the keys all end in setZoom, which clamps the factor and switches the
 * viewer to a custom zoom, while zoomToFit returns it to fitting the width. The page label follows
 * the vertical scroll bar and every zoom change.
 */
#include "ui/library/GuideViewController.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPinchGesture>
#include <QScrollBar>
#include <QScroller>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

// Height of the top bar; the buttons are centred in it and the PDF view starts below it.
double barHeight() { return LayoutEngine::pick(72, 44); }

VXButton* roundButton(VXView* parent, const QString& icon, const QString& help,
                      const QString& key) {
    auto* button = new VXButton(parent);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmall.png"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonSmallOn.png"));
    button->setImage(VXButton::State::Normal, icon);
    button->setHelp(help, key);
    // The buttons never take focus, so after a tap the keys still go to the PDF view, where the
    // event filter reads them.
    button->setFocusPolicy(Qt::NoFocus);
    button->sizeToFit();
    return button;
}

}  // namespace

GuideViewController::GuideViewController(const QString& path, const QString& title, QObject* parent)
    : VXViewController(parent), m_path(path), m_title(title) {
    m_document = new QPdfDocument(this);
    // Loading here rather than in loadView lets the presenter ask isLoaded before any view is
    // built.
    m_document->load(m_path);
}

GuideViewController::~GuideViewController() = default;

bool GuideViewController::isLoaded() const {
    // A file that loads but has no pages counts as not loaded.
    return m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
}

VXView* GuideViewController::loadView() {
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("GuideView"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    m_root->setBackgroundColor(VXStagePalette::background());

    m_pdfView = new QPdfView(m_root);
    m_pdfView->setObjectName(QStringLiteral("guidePdfView"));
    m_pdfView->setDocument(m_document);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setPageSpacing(static_cast<int>(LayoutEngine::pick(16, 8)));
    const int margin = static_cast<int>(LayoutEngine::pick(16, 8));
    m_pdfView->setDocumentMargins(QMargins(margin, margin, margin, margin));
    m_pdfView->setFrameShape(QFrame::NoFrame);
    // The palette roles paint the space around the pages in the stage background; the style sheet
    // makes the scroll bars thin and removes their arrow buttons.
    QPalette palette = m_pdfView->palette();
    palette.setColor(QPalette::Dark, VXStagePalette::background());
    palette.setColor(QPalette::Window, VXStagePalette::background());
    palette.setColor(QPalette::Base, VXStagePalette::background());
    m_pdfView->setPalette(palette);
    m_pdfView->viewport()->setAutoFillBackground(true);
    m_pdfView->setStyleSheet(QStringLiteral(
        "QPdfView { background: #0e1116; }"
        "QScrollBar:vertical { background: #0e1116; width: 10px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: #3a424d; border-radius: 3px; min-height: 30px; }"
        "QScrollBar:horizontal { background: #0e1116; height: 10px; margin: 2px; }"
        "QScrollBar::handle:horizontal { background: #3a424d; border-radius: 3px; min-width: 30px; "
        "}"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
    // Both need the filter: wheel and gesture events arrive at the viewport, while key presses
    // arrive at the view, which holds the focus.
    m_pdfView->viewport()->installEventFilter(this);
    m_pdfView->installEventFilter(this);
    m_pdfView->viewport()->grabGesture(Qt::PinchGesture);
    // Dragging a finger scrolls the pages with QScroller's kinetic motion.
    QScroller::grabGesture(m_pdfView->viewport(), QScroller::TouchGesture);
    m_pdfView->setFocusPolicy(Qt::StrongFocus);
    // A scroll changes the page at the top, so the label is refreshed on every scroll bar move.
    connect(m_pdfView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { refreshPageLabel(); });

    m_titleLabel = new VXLabel(m_root);
    m_titleLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_titleLabel->setTextColor(VXStagePalette::text());
    m_titleLabel->setText(m_title);
    m_titleLabel->setAdjustsFontSizeToFit(true);
    m_pageLabel = new VXLabel(m_root);
    m_pageLabel->setFont(VXFonts::dinCondBold(20, 12));
    m_pageLabel->setTextColor(VXStagePalette::textSecondary());
    m_pageLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_zoomOutButton =
        roundButton(m_root, QStringLiteral("ZoomOutIcon.png"), tr("Smaller"), QStringLiteral("-"));
    m_zoomInButton =
        roundButton(m_root, QStringLiteral("ZoomInIcon.png"), tr("Larger"), QStringLiteral("+"));
    m_closeButton = roundButton(m_root, QStringLiteral("CloseIcon.png"), tr("Back to the styles"),
                                QStringLiteral("Esc"));
    m_closeButton->setImageScale(0.6);
    connect(m_zoomOutButton, &VXButton::tapped, this, &GuideViewController::zoomOut);
    connect(m_zoomInButton, &VXButton::tapped, this, &GuideViewController::zoomIn);
    connect(m_closeButton, &VXButton::tapped, this, &GuideViewController::close);

    layout();
    refreshPageLabel();
    return m_root;
}

// Places the bar from right to left: the close button pad in from the screen's right edge, then
// zoom in, zoom out and the fixed-width page label, while the title takes what is left between the
// left pad and a pad before the label.
void GuideViewController::layout() {
    const QSizeF screen = LayoutEngine::screenSize();
    const double bar = barHeight();
    const double pad = LayoutEngine::pick(20, 10);
    const double y = bar / 2;
    m_closeButton->setCentre(QPointF(screen.width() - pad - m_closeButton->width() / 2, y));
    m_zoomInButton->setCentre(QPointF(
        m_closeButton->frame().left() - LayoutEngine::pick(24, 12) - m_zoomInButton->width() / 2,
        y));
    m_zoomOutButton->setCentre(QPointF(
        m_zoomInButton->frame().left() - LayoutEngine::pick(10, 6) - m_zoomOutButton->width() / 2,
        y));
    const double pageWidth = LayoutEngine::pick(150, 90);
    m_pageLabel->setFrame(
        QRectF(m_zoomOutButton->frame().left() - LayoutEngine::pick(16, 8) - pageWidth, 0,
               pageWidth, bar));
    m_titleLabel->setFrame(QRectF(pad, 0, m_pageLabel->frame().left() - 2 * pad, bar));
    m_pdfView->setGeometry(QRect(0, static_cast<int>(bar), static_cast<int>(screen.width()),
                                 static_cast<int>(screen.height() - bar)));
}

int GuideViewController::currentPage() const {
    return m_pdfView ? m_pdfView->pageNavigator()->currentPage() : 0;
}

double GuideViewController::zoomFactor() const {
    if (!m_pdfView) return 1.0;
    // Once a custom zoom is set, the viewer's own factor is the answer.
    if (m_pdfView->zoomMode() == QPdfView::ZoomMode::Custom) return m_pdfView->zoomFactor();
    // Fit to width: the factor the view works out from the widest page.
    const double width = m_pdfView->viewport()->width() - m_pdfView->documentMargins().left() -
                         m_pdfView->documentMargins().right();
    const QSizeF page = m_document->pagePointSize(0);
    if (page.width() <= 0) return 1.0;
    // At factor 1 the view draws a point at the screen's logical resolution.
    return width / (page.width() * m_pdfView->logicalDpiX() / 72.0);
}

void GuideViewController::setZoom(double factor) {
    if (!m_pdfView) return;
    // Every zoom path is clamped here to 0.25 through 6: zooming in from 5 asks for 6.25 and gets
    // 6.
    const double clamped = std::clamp(factor, kSmallestZoom, kLargestZoom);
    // The view stays in custom mode until zoomToFit or the 0 key puts it back to the page width.
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pdfView->setZoomFactor(clamped);
    refreshPageLabel();
}

// Each step multiplies or divides the current factor by 1.25, starting from the fitted factor
// while the view still fits the width.
void GuideViewController::zoomIn() { setZoom(zoomFactor() * kZoomStep); }
void GuideViewController::zoomOut() { setZoom(zoomFactor() / kZoomStep); }

void GuideViewController::zoomToFit() {
    if (!m_pdfView) return;
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    refreshPageLabel();
}

void GuideViewController::close() { emit closeRequested(); }

void GuideViewController::viewDidAppear() {
    // Gives the PDF view focus so its key presses reach the filter without a click first.
    if (m_pdfView) m_pdfView->setFocus(Qt::OtherFocusReason);
}

void GuideViewController::refreshPageLabel() {
    // Does nothing until loadView has made the label.
    if (!m_pageLabel) return;
    const int pages = m_document->pageCount();
    // Pages are counted from 1 here: currentPage 2 of 10 pages reads "Page 3 of 10"; a document
    // with no pages shows the failure text.
    m_pageLabel->setText(pages > 0
                             ? QStringLiteral("Page %1 of %2").arg(currentPage() + 1).arg(pages)
                             : QStringLiteral("The guide cannot be read"));
}

bool GuideViewController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Gesture: {
            auto* gestures = static_cast<QGestureEvent*>(event);
            if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
                // totalScaleFactor is the scale since the pinch began, so it is applied to the
                // zoom saved at that moment; applying it to the current zoom would compound on
                // every update.
                if (pinch->state() == Qt::GestureStarted) m_pinchStartZoom = zoomFactor();
                setZoom(m_pinchStartZoom * pinch->totalScaleFactor());
                gestures->accept(pinch);
                // An accepted pinch stops here so the viewer does not handle it too.
                return true;
            }
            break;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
                // One wheel notch is 120 units, so one notch up multiplies by 1.25 and two notches
                // down by 1.25⁻² = 0.64; wheel turns without Ctrl fall through and scroll.
                const double steps = wheel->angleDelta().y() / 120.0;
                setZoom(zoomFactor() * std::pow(kZoomStep, steps));
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
                case Qt::Key_Escape:
                    close();
                    return true;
                case Qt::Key_Plus:
                // = shares the + action, so zooming in works without Shift on keyboards where +
                // sits on that key.
                case Qt::Key_Equal:
                    zoomIn();
                    return true;
                case Qt::Key_Minus:
                    zoomOut();
                    return true;
                case Qt::Key_0:
                    zoomToFit();
                    return true;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    // Anything not consumed goes on to the base class's filter.
    return VXViewController::eventFilter(watched, event);
}

}  // namespace korvane
