/*
 * A popup for pasting the copied section above or below a row. showAt stretches the view over its
 * parent, places a panel holding two buttons beside a target rect with an arrow pointing at it,
 * takes focus and stores a one-shot callback. A button tap or the Up or Down key passes the choice
 * through choose, which closes the menu before calling back; Escape or a tap elsewhere only closes
 * it and drops the callback. paint draws just the outlined panel and its arrow, while the buttons
 * are child views.
 */
#include "ui/editor/TrackBuilderPasteMenu.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

VXButton* menuButton(const QString& title, QWidget* parent) {
    auto* button = new VXButton(parent);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(26, 16));
    button->setTitleColor(VXStagePalette::text());
    button->sizeToFit();
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TrackBuilderPasteMenu::TrackBuilderPasteMenu(QWidget* parent)
    : VXView(parent),
      m_above(menuButton(QStringLiteral("Paste above"), this)),
      m_below(menuButton(QStringLiteral("Paste below"), this)) {
    setObjectName(QStringLiteral("pasteMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // A tap outside the panel closes the menu.
    addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture&) { close(); });
    connect(m_above, &VXButton::tapped, this, [this] { choose(Choice::Above); });
    connect(m_below, &VXButton::tapped, this, [this] { choose(Choice::Below); });
    // The menu stays hidden until showAt.
    hide();
}

void TrackBuilderPasteMenu::showAt(const QRectF& target, bool arrowUp,
                                   std::function<void(Choice)> chosen) {
    const double u = LayoutEngine::deviceScale();
    m_chosen = std::move(chosen);
    m_arrowUp = arrowUp;
    // Covering the whole parent lets the tap gesture catch taps anywhere on it; this needs a
    // parent widget.
    setFrame(QRectF(QPointF(), QSizeF(parentWidget()->size())));
    const double pad = 6 * u;
    const double arrow = 8 * u;
    const QSizeF buttons(m_above->width() + m_below->width() + pad, m_above->height());
    const QSizeF panelSize(buttons.width() + 2 * pad, buttons.height() + 2 * pad);
    double left = target.center().x() - panelSize.width() / 2;
    // The panel is centred on the target but kept 8u from both edges: with u 1, a 218-wide panel
    // over a target centred at 50 would start at −59 and is moved to 8.
    left = std::clamp(left, 8 * u, width() - panelSize.width() - 8 * u);
    const double top =
        arrowUp ? target.bottom() + arrow : target.top() - arrow - panelSize.height();
    m_panel = QRectF(QPointF(left, top), panelSize);
    m_tip = QPointF(target.center().x(), arrowUp ? target.bottom() + 1 * u : target.top() - 1 * u);
    m_above->setOrigin(QPointF(left + pad, top + pad));
    m_below->setOrigin(QPointF(m_above->frame().right() + pad, top + pad));
    show();
    raise();
    // Taking focus lets Escape, Up and Down reach keyPressEvent.
    setFocus(Qt::PopupFocusReason);
    update();
}

void TrackBuilderPasteMenu::close() {
    // Dropping the callback means that closing without a choice never calls back.
    m_chosen = nullptr;
    hide();
    // The screen's keys work again at once.
    if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
}

void TrackBuilderPasteMenu::choose(Choice choice) {
    // The callback is taken out first because close clears m_chosen; it then runs with the menu
    // already hidden, so it may open the menu again with a new one.
    auto chosen = std::move(m_chosen);
    close();
    if (chosen) chosen(choice);
}

void TrackBuilderPasteMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            break;
        case Qt::Key_Up:
            choose(Choice::Above);
            break;
        case Qt::Key_Down:
            choose(Choice::Below);
            break;
        default:
            VXView::keyPressEvent(event);
    }
}

void TrackBuilderPasteMenu::paint(QPainter& painter) {
    const double u = LayoutEngine::deviceScale();
    const double arrow = 8 * u;
    QPainterPath path;
    path.addRoundedRect(m_panel, 6 * u, 6 * u);
    QPainterPath tip;
    // The arrow's base sits 1 point inside the panel edge so the union joins without a seam; its
    // apex lands 1u from the target edge, where m_tip lies.
    const double baseY = m_arrowUp ? m_panel.top() + 1 : m_panel.bottom() - 1;
    tip.moveTo(m_tip.x() - arrow, baseY);
    tip.lineTo(m_tip.x(),
               m_arrowUp ? m_panel.top() - arrow + 1 * u : m_panel.bottom() + arrow - 1 * u);
    tip.lineTo(m_tip.x() + arrow, baseY);
    tip.closeSubpath();
    // Uniting them into one path makes the outline run around the panel and arrow together, with
    // no line between them.
    path = path.united(tip);
    painter.setPen(QPen(VXStagePalette::accent(), 1.2 * u));
    painter.setBrush(VXStagePalette::backgroundRaised());
    painter.drawPath(path);
}

}  // namespace korvane
