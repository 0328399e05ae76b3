/*
 * A settings panel for playing with other gear, dimming the whole host: toggles for MIDI clock
 * out, clock count-in, the JACK transport role (off, lead or follow) and foot switch input, then a
 * two-column grid with a Learn button for each control action. The view keeps its own copy of the
 * settings; change() edits that copy, applies it through the service and reloads what the service
 * reports, and refresh() then restyles every button and the status line from the copy. Learning
 * starts through the service with a callback into learned(), and stopLearning() cancels it before
 * any apply or close. The constructor fixes the layout and paint() walks the same vertical order,
 * so the two must change together.
 */
#include "ui/settings/VXGearSettingsView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include "platform/midi/GearService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXStagePanel.h"

namespace korvane {

namespace {

// Indexed by row, in the constructor's order; paint() dims index 1 (count-in) while the clock is
// off.
constexpr const char* kRowTitles[] = {"MIDI clock out", "Clock counts in", "JACK transport",
                                      "Foot switch in"};

// Each size is one of two values, chosen by LayoutEngine::pick.
double pad() { return LayoutEngine::pick(28, 14); }
double titleHeight() { return LayoutEngine::pick(44, 26); }
double statusHeight() { return LayoutEngine::pick(30, 18); }
double rowHeight() { return LayoutEngine::pick(60, 34); }
double lineHeight() { return LayoutEngine::pick(26, 15); }
double mappingHeight() { return LayoutEngine::pick(44, 27); }
QSizeF learnSize() { return QSizeF(LayoutEngine::pick(84, 50), LayoutEngine::pick(34, 21)); }
// Two actions per row, rounded up: five actions give (5 + 1) / 2 = 3 rows.
int mappingRows() { return static_cast<int>((std::size(kControlActions) + 1) / 2); }

QString title(ControlAction action) {
    const std::string_view text = controlActionTitle(action);
    // The explicit length is passed because a string_view need not end in a null.
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
QSizeF toggleSize() { return QSizeF(LayoutEngine::pick(116, 70), LayoutEngine::pick(44, 26)); }

}  // namespace

VXGearSettingsView::VXGearSettingsView(GearService* service, VXView* host)
    : VXView(host), m_service(service) {
    setObjectName(QStringLiteral("VXGearSettingsView"));
    // The view covers the whole host, so the area around the panel takes the pointer too.
    setFrame(QRectF(host->rect()));
    setFocusPolicy(Qt::StrongFocus);
    // With no service the default settings stay, and refresh() greys out every control.
    if (m_service) m_settings = m_service->settings();

    const double width = LayoutEngine::pick(680, 420);
    const QSizeF done = VXImageCache::instance().sizeOfImageNamed(QStringLiteral("ButtonOn"));
    // Top to bottom: padding, title, status, half padding, four rows, half padding, mapping rows,
    // the tap-tempo line, padding, Done button, padding; paint() advances through the same
    // heights.
    const double height = pad() + titleHeight() + statusHeight() + pad() / 2 + 4 * rowHeight() +
                          pad() / 2 + mappingRows() * mappingHeight() + lineHeight() + pad() +
                          done.height() + pad();
    // Centred in the host.
    m_panel = QRectF((rect().width() - width) / 2, (rect().height() - height) / 2, width, height);

    const QSizeF toggle = toggleSize();
    const double gap = LayoutEngine::pick(10, 6);
    double y = m_panel.top() + pad() + titleHeight() + statusHeight() + pad() / 2;
    const double right = m_panel.right() - pad();
    const auto place = [&](VXButton* button, int fromRight) {
        // `fromRight` counts slots from the right edge: with the larger sizes, slot 2 starts at
        // right - 3 * 116 - 2 * 10 = right - 368. Each toggle is centred in its row.
        const double x = right - (fromRight + 1) * toggle.width() - fromRight * gap;
        button->setFrame(QRectF(QPointF(x, y + (rowHeight() - toggle.height()) / 2), toggle));
    };
    m_clock = makeButton(QStringLiteral("Off"));
    place(m_clock, 0);
    connect(m_clock, &VXButton::tapped, this,
            [this] { change([](GearSettings& s) { s.clock = !s.clock; }); });
    // The label rect covers half the panel from the left padding; paint() draws the row title and
    // its top hairline from it.
    m_rowLabels.emplace_back(m_panel.left() + pad(), y, width / 2, rowHeight());
    y += rowHeight();
    m_countIn = makeButton(QStringLiteral("Off"));
    place(m_countIn, 0);
    connect(m_countIn, &VXButton::tapped, this,
            [this] { change([](GearSettings& s) { s.clockCountIn = !s.clockCountIn; }); });
    m_rowLabels.emplace_back(m_panel.left() + pad(), y, width / 2, rowHeight());
    y += rowHeight();
    m_transportFollow = makeButton(QStringLiteral("Follow"));
    m_transportLead = makeButton(QStringLiteral("Lead"));
    m_transportOff = makeButton(QStringLiteral("Off"));
    place(m_transportFollow, 0);
    place(m_transportLead, 1);
    place(m_transportOff, 2);
    const std::pair<VXButton*, JackSyncPorts::Transport> roles[] = {
        {m_transportOff, JackSyncPorts::Transport::None},
        {m_transportLead, JackSyncPorts::Transport::Master},
        {m_transportFollow, JackSyncPorts::Transport::Follow}};
    // Each transport button sets its own role outright, rather than flipping a flag.
    for (const auto& [button, role] : roles) {
        connect(button, &VXButton::tapped, this,
                [this, role = role] { change([role](GearSettings& s) { s.transport = role; }); });
    }
    m_rowLabels.emplace_back(m_panel.left() + pad(), y, width / 2, rowHeight());
    y += rowHeight();
    m_control = makeButton(QStringLiteral("Off"));
    place(m_control, 0);
    connect(m_control, &VXButton::tapped, this,
            [this] { change([](GearSettings& s) { s.control = !s.control; }); });
    m_rowLabels.emplace_back(m_panel.left() + pad(), y, width / 2, rowHeight());
    // The extra half padding matches the gap paint() leaves below the last hairline.
    y += rowHeight() + pad() / 2;

    // The mapping, two columns: what each action is mapped to, and "Learn" beside it.
    const double left = m_panel.left() + pad();
    const double column = (width - 2 * pad()) / 2;
    const QSizeF learnButton = learnSize();
    for (std::size_t i = 0; i < std::size(kControlActions); ++i) {
        const ControlAction action = kControlActions[i];
        // Even indices fill the left column, odd the right; index 3 lands in the right column,
        // second row.
        const double x = left + static_cast<double>(i % 2) * column;
        const double top = y + static_cast<double>(i / 2) * mappingHeight();
        // The left column's button keeps a gutter from the right column's text.
        const double buttonRight = x + column - (i % 2 == 0 ? 2 * gap : 0.0);
        VXButton* button = makeButton(QStringLiteral("Learn"));
        button->setTitleFont(VXFonts::dinCondBold(20, 12));
        button->setFrame(QRectF(QPointF(buttonRight - learnButton.width(),
                                        top + (mappingHeight() - learnButton.height()) / 2),
                                learnButton));
        button->setHelp(QStringLiteral("Learn %1 from the next pedal or pad pressed")
                            .arg(title(action).toLower()),
                        QString::number(i + 1));
        connect(button, &VXButton::tapped, this, [this, action] { learn(action); });
        // m_learn shares kControlActions' order; learnButton() and the digit keys rely on that.
        m_learn[i] = button;
        // The text cell ends one gap before the Learn button, so paint()'s eliding keeps text
        // clear of it.
        m_mappingCells.emplace_back(x, top, button->frame().left() - gap - x, mappingHeight());
    }

    m_done = new VXButton(this);
    // The background images are the reverse of the toggles', so Done reads as lit at rest.
    m_done->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOn"));
    m_done->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOff"));
    m_done->setTitle(QStringLiteral("Done"));
    m_done->setTitleFont(VXFonts::dinCondBold(28, 16));
    m_done->setTitleColor(QColor(0x1a, 0x12, 0x08));
    m_done->setFocusPolicy(Qt::NoFocus);
    m_done->setFrame(QRectF(
        QPointF(m_panel.center().x() - done.width() / 2, m_panel.bottom() - pad() - done.height()),
        done));
    connect(m_done, &VXButton::tapped, this, [this] { close(); });
    refresh();
    // Starts transparent; show() fades it in.
    setAlpha(0.0);
}

VXButton* VXGearSettingsView::makeButton(const QString& title) {
    auto* button = new VXButton(this);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
    button->setBackgroundImage(VXButton::State::Selected, QStringLiteral("ButtonOn"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(24, 14));
    button->setTitleColor(Qt::white);
    // The panel keeps the keyboard for its shortcuts.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

VXButton* VXGearSettingsView::transportButton(JackSyncPorts::Transport transport) const {
    switch (transport) {
        case JackSyncPorts::Transport::Master:
            return m_transportLead;
        case JackSyncPorts::Transport::Follow:
            return m_transportFollow;
        // Transport::None and any other role show on the Off button.
        default:
            return m_transportOff;
    }
}

VXButton* VXGearSettingsView::learnButton(ControlAction action) const {
    for (std::size_t i = 0; i < std::size(kControlActions); ++i) {
        if (kControlActions[i] == action) return m_learn[i];
    }
    // nullptr for an action not in kControlActions.
    return nullptr;
}

// Tapping the button of the action already listening stops it; any other tap stops the current
// listener first, so at most one action listens.
void VXGearSettingsView::learn(ControlAction action) {
    if (!m_service) return;
    const bool again = m_learning == action;
    stopLearning();
    if (again) {
        refresh();
        update();
        return;
    }
    // The service may answer after this view is gone; the QPointer turns that answer into nothing.
    QPointer<VXGearSettingsView> self(this);
    const std::string whyNot = m_service->learn(action, [self](const std::string& problem) {
        if (self) self->learned(problem);
    });
    // A non-empty reason means listening never started, so m_learning stays empty and the reason
    // shows.
    if (whyNot.empty()) m_learning = action;
    refresh();
    // After refresh(), which rewrites the status, so a problem replaces it.
    showProblem(whyNot);
    update();
}

// Called by the service when a press was learned or learning failed; the settings are reloaded
// because the service holds the new binding.
void VXGearSettingsView::learned(const std::string& whyNot) {
    const std::optional<ControlAction> action = m_learning;
    m_learning.reset();
    if (m_service) m_settings = m_service->settings();
    refresh();
    if (!whyNot.empty()) {
        showProblem(whyNot);
    } else if (action) {
        const auto binding = m_settings.controls.bindingFor(*action);
        // Without a binding the status refresh() wrote stays.
        if (binding) {
            m_status =
                QStringLiteral("Learned: %1 is %2")
                    .arg(title(*action), QString::fromStdString(ControlMap::describe(*binding)));
        }
    }
    update();
}

void VXGearSettingsView::stopLearning() {
    // The service is told to stop only when this view started the learning.
    if (!m_learning) return;
    m_learning.reset();
    if (m_service) m_service->stopLearning();
}

// Returns the first gear settings child of `host` that is not fading out after close().
VXGearSettingsView* VXGearSettingsView::visibleOn(const QWidget* host) {
    if (!host) return nullptr;
    for (VXGearSettingsView* view : host->findChildren<VXGearSettingsView*>()) {
        if (!view->m_closing) return view;
    }
    return nullptr;
}

void VXGearSettingsView::show(std::function<void()> closed) {
    m_closed = std::move(closed);
    raise();
    QWidget::show();
    setFocus();
    VXAnimator::fade(this, 1.0, 0.3);
}

// Runs once: later calls return early. Input is cut at once so taps during the fade do nothing.
// `closed` is moved out so it runs a single time, and it runs now, before the fade ends; the view
// deletes itself after the fade.
void VXGearSettingsView::close() {
    if (m_closing) return;
    m_closing = true;
    stopLearning();
    setUserInteractionEnabled(false);
    QPointer<VXGearSettingsView> self(this);
    auto closed = std::move(m_closed);
    VXAnimator::fade(this, 0.0, 0.3, [self] {
        if (self) self->deleteLater();
    });
    if (closed) closed();
}

// Learning stops first because applying starts the ports afresh. The copy is reloaded after
// apply(), so it shows what the service holds even when applying failed.
void VXGearSettingsView::change(const std::function<void(GearSettings&)>& edit) {
    if (!m_service) return;
    // Applying starts the ports afresh; a press would not be learned.
    stopLearning();
    edit(m_settings);
    const std::string whyNot = m_service->apply(m_settings);
    m_settings = m_service->settings();
    refresh();
    showProblem(whyNot);
    update();
}

void VXGearSettingsView::showProblem(const std::string& whyNot) {
    // An empty reason means no problem; the status from refresh() stays.
    if (whyNot.empty()) return;
    m_status = QString::fromStdString(whyNot);
    // Capitalises only the first letter of the service's message.
    if (!m_status.isEmpty()) m_status[0] = m_status[0].toUpper();
    m_statusIsProblem = true;
}

void VXGearSettingsView::refresh() {
    // Toggle buttons title themselves On or Off, dark text on the lit image, and fade to 0.4 and
    // ignore input while unusable.
    const auto toggle = [](VXButton* button, bool on, bool usable) {
        button->setSelected(on);
        const QString title = on ? QStringLiteral("On") : QStringLiteral("Off");
        button->setTitle(VXButton::State::Normal, title);
        button->setTitle(VXButton::State::Selected, title);
        button->setTitleColor(on ? QColor(0x1a, 0x12, 0x08) : Qt::white);
        button->setAlpha(usable ? 1.0 : 0.4);
        button->setUserInteractionEnabled(usable);
    };
    const bool usable = m_service && m_service->available();
    toggle(m_clock, m_settings.clock, usable);
    // Count-in is usable only while the clock is on.
    toggle(m_countIn, m_settings.clockCountIn, usable && m_settings.clock);
    toggle(m_control, m_settings.control, usable);
    // Transport buttons keep their fixed titles; only selection, colour and usability change.
    for (const auto role : {JackSyncPorts::Transport::None, JackSyncPorts::Transport::Master,
                            JackSyncPorts::Transport::Follow}) {
        VXButton* button = transportButton(role);
        const bool on = m_settings.transport == role;
        button->setSelected(on);
        button->setTitleColor(on ? QColor(0x1a, 0x12, 0x08) : Qt::white);
        button->setAlpha(usable ? 1.0 : 0.4);
        button->setUserInteractionEnabled(usable);
    }
    for (std::size_t i = 0; i < std::size(kControlActions); ++i) {
        VXButton* button = m_learn[i];
        const bool listening = m_learning == kControlActions[i];
        // Learn buttons need foot switch input turned on as well as a usable service.
        const bool canLearn = usable && m_settings.control;
        button->setSelected(listening);
        const QString title = listening ? QStringLiteral("Stop") : QStringLiteral("Learn");
        button->setTitle(VXButton::State::Normal, title);
        button->setTitle(VXButton::State::Selected, title);
        button->setTitleColor(listening ? QColor(0x1a, 0x12, 0x08) : Qt::white);
        button->setAlpha(canLearn ? 1.0 : 0.4);
        button->setUserInteractionEnabled(canLearn);
    }
    // Status priority: service unavailable, then the action being learned, then the open ports.
    m_statusIsProblem = !usable;
    if (!usable) {
        m_status = QStringLiteral("Needs the JACK output: start Korvane with --backend jack");
    } else if (m_learning) {
        m_status = QStringLiteral("Press the pedal or pad for %1").arg(title(*m_learning));
    } else {
        const std::string ports = m_service->ports();
        m_status = ports.empty() ? QStringLiteral("Nothing open on the JACK server")
                                 : QStringLiteral("Open: %1").arg(QString::fromStdString(ports));
    }
}

void VXGearSettingsView::keyPressEvent(QKeyEvent* event) {
    // Keys go through the same enabling as taps: a disabled button ignores its key.
    const auto press = [](VXButton* button) {
        if (button->isUserInteractionEnabled()) button->sendTap();
    };
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            close();
            return;
        case Qt::Key_C:
            press(m_clock);
            return;
        case Qt::Key_I:
            press(m_countIn);
            return;
        case Qt::Key_L:
            // L toggles lead: when already leading it presses Off, otherwise Lead. F does the same
            // for follow.
            press(m_settings.transport == JackSyncPorts::Transport::Master ? m_transportOff
                                                                           : m_transportLead);
            return;
        case Qt::Key_F:
            press(m_settings.transport == JackSyncPorts::Transport::Follow ? m_transportOff
                                                                           : m_transportFollow);
            return;
        case Qt::Key_P:
            press(m_control);
            return;
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
            // Qt's digit key codes are consecutive, so keys 1 to 5 reach m_learn[0] to m_learn[4].
            press(m_learn[static_cast<std::size_t>(event->key() - Qt::Key_1)]);
            return;
        default:
            VXView::keyPressEvent(event);
    }
}

void VXGearSettingsView::paint(QPainter& painter) {
    paintStagePanel(painter, rect(), m_panel);

    const double left = m_panel.left() + pad();
    const double inner = m_panel.width() - 2 * pad();
    double y = m_panel.top() + pad();
    painter.setPen(VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(35, 20));
    painter.drawText(QRectF(m_panel.left(), y, m_panel.width(), titleHeight()), Qt::AlignCenter,
                     QStringLiteral("Play with Other Gear"));
    y += titleHeight();
    // Problems show in the accent colour, other status in secondary text.
    painter.setPen(m_statusIsProblem ? VXStagePalette::accent() : VXStagePalette::textSecondary());
    painter.setFont(VXFonts::dinCondBold(20, 12));
    painter.drawText(
        QRectF(left, y, inner, statusHeight()), Qt::AlignCenter,
        painter.fontMetrics().elidedText(m_status, Qt::ElideMiddle, static_cast<int>(inner)));
    y += statusHeight() + pad() / 2;

    // Rows, separated by hairlines.
    painter.setFont(VXFonts::dinCondBold(26, 16));
    for (std::size_t i = 0; i < m_rowLabels.size(); ++i) {
        const QRectF& row = m_rowLabels[i];
        painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
        painter.drawLine(QPointF(left, row.top()), QPointF(left + inner, row.top()));
        // The count-in label dims with its button while the clock is off.
        const bool dim = i == 1 && !m_settings.clock;
        painter.setPen(dim ? VXStagePalette::textSecondary() : VXStagePalette::text());
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kRowTitles[i]));
    }
    // Advanced by fixed heights rather than read from m_rowLabels, so both need to stay in step
    // with the constructor.
    y += 4 * rowHeight();
    painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
    painter.drawLine(QPointF(left, y), QPointF(left + inner, y));
    y += pad() / 2;

    // The foot switch's mapping, two columns, then how to tap the tempo.
    painter.setFont(VXFonts::dinCondBold(20, 12));
    for (std::size_t i = 0; i < std::size(kControlActions); ++i) {
        const ControlAction action = kControlActions[i];
        const auto binding = m_settings.controls.bindingFor(action);
        // Shows "waiting…" while that action listens, else its binding, else "none".
        const QString mapped = m_learning == action ? QStringLiteral("waiting\u2026")
                               : binding ? QString::fromStdString(ControlMap::describe(*binding))
                                         : QStringLiteral("none");
        const QRectF& cell = m_mappingCells[i];
        // The listening action is in accent colour; others dim while foot switch input is off.
        painter.setPen(m_learning == action ? VXStagePalette::accent()
                       : m_settings.control ? VXStagePalette::text()
                                            : VXStagePalette::textSecondary());
        painter.drawText(
            cell, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(QStringLiteral("%1: %2").arg(title(action), mapped),
                                             Qt::ElideRight, static_cast<int>(cell.width())));
    }
    // Below the mapping grid comes one line on tap tempo; the Done button is a child view and
    // draws itself.
    y += mappingRows() * mappingHeight();
    painter.setPen(VXStagePalette::textSecondary());
    painter.drawText(
        QRectF(left, y, inner, lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("On the screen: T, or four taps on the tempo bar, set the tempo"));
}

}  // namespace korvane
