/*
 * Presents the track builder as a full-screen view. loadView builds the header, the list, the hint
 * band, the empty state and the paste menu. viewDidLoad then attaches a TrackBuilderTableManager
 * to that list, so loadView has to run first. The controller is the manager's delegate and turns
 * its requests into alerts, the paste menu, the empty-state view and the running total. Keys pass
 * through one filter on the root, which makes the same table manager calls the row buttons make,
 * and closing builds the track, hands it to the delegate and dismisses the screen, once only.
 */
#include "ui/editor/TrackBuilderViewController.h"

#include <QKeyEvent>

#include "model/TrackBuilder.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"
#include "ui/editor/TrackBuilderCell.h"
#include "ui/editor/TrackBuilderPasteMenu.h"
#include "ui/editor/TrackBuilderViewControllerDelegate.h"
#include "ui/info/InfoScrollView.h"
#include "ui/info/ScreenPresenter.h"
#include "ui/info/VXHelpViewController.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so the resources are registered from this
// file-scope helper.
static void initBuilderArtwork() { Q_INIT_RESOURCE(builder_artwork); }

namespace korvane {
namespace {

// Keys reach the screen's root when nothing inside took them; a filter reads them there, so a
// shown alert or the paste menu answers its own keys first.
class KeyFilter : public QObject {
  public:
    KeyFilter(std::function<bool(QKeyEvent&)> handle, QObject* parent)
        : QObject(parent), m_handle(std::move(handle)) {}
    // Returning false lets an event go on to its normal handling; only a key the handler claims
    // stops here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The current row's focus ring follows the keys in and out.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Repaints every cell below the watched view, and the focus event itself still goes
            // on.
            for (auto* cell : watched->findChildren<TrackBuilderCell*>()) cell->update();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        return m_handle(*static_cast<QKeyEvent*>(event));
    }

  private:
    std::function<bool(QKeyEvent&)> m_handle;
};

}  // namespace

// Returns null, building no screen, when TrackBuilder::createWith gives no builder.
TrackBuilderViewController* TrackBuilderViewController::createWith(
    std::shared_ptr<VXTrack> track, std::uint32_t beatsPerBar,
    TrackBuilderViewControllerDelegate* delegate, Help help, QObject* parent) {
    std::unique_ptr<TrackBuilder> builder = TrackBuilder::createWith(std::move(track), beatsPerBar);
    if (!builder) return nullptr;
    return new TrackBuilderViewController(std::move(builder), delegate, std::move(help), parent);
}

TrackBuilderViewController::TrackBuilderViewController(std::unique_ptr<TrackBuilder> builder,
                                                       TrackBuilderViewControllerDelegate* delegate,
                                                       Help help, QObject* parent)
    : VXViewController(parent),
      m_trackBuilder(std::move(builder)),
      m_delegate(delegate),
      m_help(std::move(help)) {
    // A function-local static, so the artwork is registered once, by the first builder screen
    // constructed.
    static const bool artwork = [] {
        initBuilderArtwork();
        return true;
    }();
    (void)artwork;
}

TrackBuilderViewController::~TrackBuilderViewController() = default;

VXView* TrackBuilderViewController::loadView() {
    // u turns design points into screen points for the margins and gaps below.
    const double u = LayoutEngine::deviceScale();
    const QSizeF screen = LayoutEngine::screenSize();
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("TrackBuilderView"));
    m_root->setFrame(QRectF(QPointF(), screen));
    m_root->setBackgroundColor(VXStagePalette::background());
    // StrongFocus lets the root hold keyboard focus, so the key filter installed on it receives
    // key presses.
    m_root->setFocusPolicy(Qt::StrongFocus);
    auto* background = new VXImageView(QStringLiteral("Background.png"), m_root);
    background->setFit(VXImageView::Fit::AspectFill);
    background->setFrame(QRectF(QPointF(), screen));
    // The whole screen takes touches, so nothing of the editor below reacts.
    m_root->addGesture(VXGestureKind::Tap, [](VXGestureRecognizer&, const VXGesture&) {});

    // Header: title, running total, help and done.
    m_title = new VXLabel(m_root);
    m_title->setText(QStringLiteral("TRACK BUILDER"));
    m_title->setFont(VXFonts::dinCondBold(55, 30));
    m_title->sizeToFit();
    m_title->setOrigin(QPointF(14 * u, 2 * u));
    m_totalLabel = new VXLabel(m_root);
    m_totalLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_totalLabel->setTextColor(VXStagePalette::textSecondary());

    m_closeButton = new VXButton(m_root);
    m_closeButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOn"));
    m_closeButton->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOff"));
    m_closeButton->setTitle(QStringLiteral("DONE"));
    m_closeButton->setTitleFont(VXFonts::dinCondBold(30, 18));
    m_closeButton->setTitleColor(VXStagePalette::text());
    m_closeButton->sizeToFit();
    m_closeButton->setHelp(tr("Write the sections into the track"), QStringLiteral("Esc"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_closeButton, &VXButton::tapped, this, &TrackBuilderViewController::closeButtonTapped);

    m_helpButton = new VXButton(m_root);
    m_helpButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmall.png"));
    m_helpButton->setBackgroundImage(VXButton::State::Highlighted,
                                     QStringLiteral("ButtonSmallOn.png"));
    m_helpButton->setImage(VXButton::State::Normal, QStringLiteral("QuestionMarkIcon.png"));
    m_helpButton->sizeToFit();
    m_helpButton->setHelp(tr("Help on the track builder"), QStringLiteral("F1"));
    m_helpButton->setFocusPolicy(Qt::NoFocus);
    connect(m_helpButton, &VXButton::tapped, this, &TrackBuilderViewController::helpButtonTapped);

    // The same top band height the track editor uses for its title area.
    const double top =
        LayoutEngine::convertWithDimension(LayoutEngine::isIpadXL() ? 85 : 65, LayoutBorder::Top);
    const double right = screen.width() - LayoutEngine::edgeInsetFor(LayoutBorder::Right) - 12 * u;
    // Done sits at the right inset and help 10u to its left, both centred in the top band; the
    // total label is sized from help's frame, so this order matters.
    m_closeButton->setCentre(QPointF(right - m_closeButton->width() / 2.0, top / 2));
    m_helpButton->setCentre(
        QPointF(m_closeButton->frame().left() - 10 * u - m_helpButton->width() / 2.0, top / 2));
    // The total fills the space between the title and the help button, keeping 12u on each side.
    m_totalLabel->setFrame(QRectF(m_title->frame().right() + 12 * u, m_title->frame().top(),
                                  m_helpButton->frame().left() - m_title->frame().right() - 24 * u,
                                  m_title->frame().height()));
    m_totalLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_totalLabel->setAdjustsFontSizeToFit(true);

    // The list, with a hint line under it on a footer band of its own: the list ends above the
    // band's edge, so a row cut off by scrolling never looks covered by the hint.
    const double side = LayoutEngine::edgeInsetFor(LayoutBorder::Left) + 12 * u;
    const double hintHeight = 24 * u;
    const double gap = 4 * u;
    m_tableView = new InfoScrollView(m_root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Under the header the list takes the height left after the hint band and a 4u gap.
    m_tableView->setFrame(QRectF(side, top, screen.width() - 2 * side + 8 * u,
                                 screen.height() - top - hintHeight - gap));
    auto* footer = new VXView(m_root);
    footer->setObjectName(QStringLiteral("hintBand"));
    footer->setBackgroundColor(VXStagePalette::background());
    footer->setFrame(QRectF(0, screen.height() - hintHeight, screen.width(), hintHeight));
    footer->setUserInteractionEnabled(false);
    auto* edge = new VXView(footer);
    edge->setBackgroundColor(VXStagePalette::panelEdge());
    edge->setFrame(QRectF(0, 0, screen.width(), 1));
    // The hint label is a child of the root laid over the band, not a child of the band.
    m_hintLabel = new VXLabel(m_root);
    m_hintLabel->setFont(VXFonts::dinCondBold(20, 12));
    m_hintLabel->setTextColor(VXStagePalette::textDim());
    m_hintLabel->setAlignment(Qt::AlignCenter);
    m_hintLabel->setAdjustsFontSizeToFit(true);
    m_hintLabel->setText(
        tr("Sections start at your bar comments. Copy one, then paste it above or "
           "below any row; Done writes the song into the track."));
    m_hintLabel->setFrame(
        QRectF(side, screen.height() - hintHeight, screen.width() - 2 * side, hintHeight));

    m_noContentView = new VXView(m_root);
    m_noContentView->setObjectName(QStringLiteral("noContentView"));
    // The empty state covers exactly the list's frame and, being made later, lies above it without
    // taking input.
    m_noContentView->setFrame(m_tableView->frame());
    auto* icon = new VXImageView(QStringLiteral("BuilderSectionsIcon"), m_noContentView);
    icon->sizeToFit();
    icon->setCentre(QPointF(m_noContentView->width() / 2, m_noContentView->height() / 2 - 20 * u));
    auto* empty = new VXLabel(m_noContentView);
    empty->setFont(VXFonts::dinCondBold(30, 18));
    empty->setTextColor(VXStagePalette::textSecondary());
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(tr("No sections"));
    empty->setFrame(QRectF(0, icon->frame().bottom() + 8 * u, m_noContentView->width(), 24 * u));
    m_noContentView->setUserInteractionEnabled(false);

    // Created after the other children so it stacks above them; the keys go in only once every
    // view exists.
    m_pasteMenu = new TrackBuilderPasteMenu(m_root);
    installKeys();
    return m_root;
}

void TrackBuilderViewController::viewDidLoad() {
    // Needs m_tableView from loadView; this screen is both the manager's delegate and its QObject
    // parent.
    m_tableManager = new TrackBuilderTableManager(m_tableView, *m_trackBuilder, this, this);
    setNoContentVisible(m_trackBuilder->comments().empty());
    // Fills in the total at once, and makes the first row current when there is one, so the keys
    // have a target from the start.
    sectionsDidChange();
    if (m_tableManager->numberOfRows() > 0) m_tableManager->setCurrentRow(0);
}

void TrackBuilderViewController::viewDidAppear() {
    // Focus goes to the root so its key filter hears keys as soon as the screen shows.
    if (m_root) m_root->setFocus(Qt::OtherFocusReason);
}

QString TrackBuilderViewController::totalText() const {
    // Whole bars only: 98 beats at 4 a bar reads as 24.
    const std::uint64_t bars = m_trackBuilder->totalBeats() / m_trackBuilder->beatsPerBar();
    return tr("%1 of %2 bars").arg(bars).arg(TrackBuilder::kBarLimit);
}

void TrackBuilderViewController::sectionsDidChange() {
    if (m_totalLabel) m_totalLabel->setText(totalText());
}

void TrackBuilderViewController::setNoContentVisible(bool visible) {
    if (m_noContentView) m_noContentView->setVisible(visible);
}

void TrackBuilderViewController::showAlert(const QString& title, const QString& message) {
    // Closing the alert sends focus back to the root so the keys work again; the QPointer skips
    // that if the root is gone by then.
    auto* alert = new VXAlertView(title, message, QStringLiteral("Ok"), {}, m_root);
    QPointer<VXView> root(m_root);
    alert->show([root](int) {
        if (root) root->setFocus(Qt::OtherFocusReason);
    });
}

void TrackBuilderViewController::showPasteMenu(TrackBuilderCell& cell) {
    // With no copy there is nothing to paste, so no menu opens.
    if (!m_trackBuilder->hasCopy()) return;
    const int row = cell.indexPath();
    // The row whose menu opens becomes current, as a key press would make it.
    m_tableManager->setCurrentRow(row);
    VXButton* paste = cell.pasteButton();
    // showAt expects the target in its parent's points, and the menu's parent is m_root.
    const QRectF at(paste->mapTo(m_root, QPoint()), QSizeF(paste->size()));
    // The first two rows open the menu below the button, the others above it.
    QPointer<TrackBuilderCell> target(&cell);
    QPointer<VXView> root(m_root);
    // QPointers, since the cell may be deleted or the root gone before a choice is made; focus
    // returns to the root either way.
    m_pasteMenu->showAt(at, row < 2, [target, root](TrackBuilderPasteMenu::Choice choice) {
        if (root) root->setFocus(Qt::OtherFocusReason);
        if (!target) return;
        if (choice == TrackBuilderPasteMenu::Choice::Above) {
            target->pasteAboveMenuButtonTapped();
        } else {
            target->pasteBelowMenuButtonTapped();
        }
    });
}

bool TrackBuilderViewController::isBusy() const {
    // True while an alert or the paste menu is up; the key filter then lets keys pass on to them.
    return VXAlertView::visibleOn(m_root) || (m_pasteMenu && m_pasteMenu->isOpen());
}

void TrackBuilderViewController::installKeys() {
    // Owned by the root, so the filter ends with it.
    m_root->installEventFilter(new KeyFilter(
        [this](QKeyEvent& key) {
            // Returning false leaves the key to whatever is open.
            if (isBusy()) return false;
            TrackBuilderTableManager& table = *m_tableManager;
            const int row = table.currentRow();
            const bool ctrl = key.modifiers().testFlag(Qt::ControlModifier);
            const bool shift = key.modifiers().testFlag(Qt::ShiftModifier);
            switch (key.key()) {
                case Qt::Key_Up:
                    // From no current row Up goes to 0; from row 0 it asks for -1, which
                    // setCurrentRow clamps back to 0.
                    table.setCurrentRow(row < 0 ? 0 : row - 1);
                    return true;
                case Qt::Key_Down:
                    // Down past the last row is clamped, and from -1 it reaches row 0.
                    table.setCurrentRow(row + 1);
                    return true;
                case Qt::Key_C:
                    if (!ctrl) return false;
                    // copyRow ignores -1, so Ctrl+C with no current row does nothing.
                    table.copyRow(row);
                    return true;
                case Qt::Key_V:
                    if (!ctrl) return false;
                    // With no current row Ctrl+V appends at the end; otherwise it pastes below the
                    // row, or above it with Shift.
                    if (row < 0) {
                        table.pasteAt(table.numberOfRows());
                    } else {
                        table.pasteAt(shift ? row : row + 1);
                    }
                    return true;
                case Qt::Key_Delete:
                case Qt::Key_Backspace:
                    // deleteRow returns early on -1; deleting the only section brings up the
                    // manager's alert instead.
                    table.deleteRow(row);
                    return true;
                case Qt::Key_F1:
                    helpButtonTapped();
                    return true;
                case Qt::Key_Escape:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Escape, Return and Enter all close, as Done does.
                    closeButtonTapped();
                    return true;
                default:
                    return false;
            }
        },
        m_root));
}

void TrackBuilderViewController::helpButtonTapped() {
    VXHelpViewController::openHelp(HelpTopic::Builder, m_root, m_help.settings, m_help.openUrl);
}

void TrackBuilderViewController::closeButtonTapped() {
    // m_closed makes any later tap or key press do nothing, so the track is built and handed over
    // once.
    if (m_closed) return;
    m_closed = true;
    // The built track reaches the delegate before the screen is dismissed.
    const std::shared_ptr<VXTrack> track = m_trackBuilder->buildTrack();
    if (m_delegate) m_delegate->trackBuilderDidUpdateWithTrack(track);
    ScreenPresenter::dismiss(this);
}

}  // namespace korvane
