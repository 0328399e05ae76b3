/*
 * Shows and edits a set list held by a SetListSession, on a panel that covers its host view. The
 * panel holds an editable set name, a table of the session's songs, a side list of tracks to add
 * or of saved sets to open, and two rows of control buttons. Buttons, keyboard shortcuts, and
 * pointer taps or drags all lead to act, addOrOpen or a direct session call. Each of these paths
 * ends with refresh, which syncs the name field and which buttons are enabled, and with update,
 * which repaints from the session. The view is built at zero alpha, and show fades it in; close
 * fades it out and then deletes it.
 */
#include "ui/setlist/VXSetListView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "service/SetListSession.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXStagePanel.h"

namespace korvane {

namespace {

// Each metric chooses between two sizes through LayoutEngine::pick. The constructor's layout and
// the row geometry used for hit testing and painting both come from these functions, so changing
// one moves both.
double pad() { return LayoutEngine::pick(24, 12); }
double titleHeight() { return LayoutEngine::pick(44, 24); }
double rowHeight() { return LayoutEngine::pick(40, 22); }
QSizeF buttonSize() { return QSizeF(LayoutEngine::pick(104, 62), LayoutEngine::pick(40, 24)); }
// A Tempo + or Tempo - press changes the selected song's bpm by this amount.
constexpr std::int64_t kTempoStep = 1;

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// The view takes the host's whole rect, and the panel is inset from it by pad on every side. Alpha
// starts at 0 so that show can fade the view in.
VXSetListView::VXSetListView(SetListSession& session, std::vector<std::filesystem::path> tracks,
                             VXView* host)
    : VXView(host), m_session(session), m_tracks(std::move(tracks)) {
    setObjectName(QStringLiteral("VXSetListView"));
    setAccessibleName(QStringLiteral("Set list"));
    setFrame(QRectF(host->rect()));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = rect().adjusted(pad(), pad(), -pad(), -pad());

    const QSizeF button = buttonSize();
    const double gap = LayoutEngine::pick(8, 4);
    const double top = m_panel.top() + pad() + titleHeight();
    // The space below the lists is kept for two rows of buttons, since 13 controls at 7 per row
    // fill two rows. The first row starts at bottom.
    const double bottom = m_panel.bottom() - pad() - 2 * button.height() - gap;
    const double inner = m_panel.width() - 2 * pad();
    // The song list takes 62% of the inner width, and the add list takes the rest minus a pad-wide
    // gap. For example, with inner 1000 and pad 24, the song list is 620 wide and the add list is
    // 1000 - 620 - 24 = 356.
    m_songList = QRectF(m_panel.left() + pad(), top, inner * 0.62, bottom - top - gap);
    m_addList = QRectF(m_songList.right() + pad(), top, inner - m_songList.width() - pad(),
                       m_songList.height());

    m_name = new QLineEdit(this);
    m_name->setAccessibleName(QStringLiteral("Set name"));
    m_name->setFont(VXFonts::dinCondBold(24, 14));
    m_name->setStyleSheet(QStringLiteral(
        "QLineEdit { color: white; background: #1a1f27; border: 1px solid #3a424d; }"));
    m_name->setGeometry(QRectF(m_panel.left() + pad() + inner * 0.3, m_panel.top() + pad(),
                               inner * 0.4, titleHeight() * 0.8)
                            .toRect());
    // textEdited fires only on user edits, not on setText, so refresh writing the name back does
    // not rename the set again.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& name) { m_session.rename(name.toStdString()); });
    // Return gives focus back to the view, so the key shortcuts work again and refresh resumes
    // syncing the name field.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { setFocus(); });

    // The order of this table is the layout order: left to right, then onto the next row.
    const std::pair<Control, std::pair<const char*, const char*>> controls[] = {
        {Control::kUp, {"Up", "Move song up"}},
        {Control::kDown, {"Down", "Move song down"}},
        {Control::kRemove, {"Remove", "Remove song"}},
        {Control::kSlower, {"Tempo -", "Slower"}},
        {Control::kFaster, {"Tempo +", "Faster"}},
        {Control::kCountIn, {"Count-in", "Count-in bars"}},
        {Control::kEnd, {"End", "Stop or segue"}},
        {Control::kProgramDown, {"Prog -", "Program down"}},
        {Control::kProgramUp, {"Prog +", "Program up"}},
        {Control::kNew, {"New", "New set"}},
        {Control::kOpen, {"Open", "Open a set"}},
        {Control::kSave, {"Save", "Save the set"}},
        {Control::kDone, {"Done", "Close the set list"}},
    };
    const int perRow = 7;
    // The step spreads seven buttons so that the first starts at the inner left edge and the
    // seventh ends at the inner right edge. For example, with inner 1000 and a button width of
    // 104, step = 896 / 6 ≈ 149.3.
    const double step = (inner - button.width()) / (perRow - 1);
    int i = 0;
    for (const auto& [control, titles] : controls) {
        VXButton* made = makeButton(QString::fromLatin1(titles.first),
                                    QString::fromLatin1(titles.second), control);
        // i % perRow gives the column and i / perRow gives the row, so Done (index 12) lands in
        // the second row, sixth column.
        const double x = m_panel.left() + pad() + (i % perRow) * step;
        const double y = bottom + (i / perRow) * (button.height() + gap);
        made->setFrame(QRectF(QPointF(x, y), button));
        ++i;
    }
    // Runs before the first paint so the name text is set and the song-only buttons start dimmed.
    refresh();
    setAlpha(0.0);
}

// Each button is recorded in m_buttons with its control, which is how button() and refresh find it
// later.
VXButton* VXSetListView::makeButton(const QString& title, const QString& accessibleName,
                                    Control control) {
    auto* button = new VXButton(this);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
    button->setBackgroundImage(VXButton::State::Selected, QStringLiteral("ButtonOn"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(22, 13));
    button->setTitleColor(Qt::white);
    button->setAccessibleName(accessibleName);
    // The screen keeps the keyboard for its shortcuts.
    button->setFocusPolicy(Qt::NoFocus);
    // The control is captured by value, so each button always reports its own control to act.
    connect(button, &VXButton::tapped, this, [this, control] { act(control); });
    m_buttons.emplace_back(control, button);
    return button;
}

// Searches m_buttons linearly and returns nullptr for a control that was never made.
VXButton* VXSetListView::button(Control control) const {
    for (const auto& [which, made] : m_buttons)
        if (which == control) return made;
    return nullptr;
}

// Stores the callback, raises the view above its siblings and takes keyboard focus so the
// shortcuts reach this view, then fades in over 0.3 s.
void VXSetListView::show(std::function<void()> closed) {
    m_closed = std::move(closed);
    raise();
    QWidget::show();
    setFocus();
    VXAnimator::fade(this, 1.0, 0.3);
}

// m_closing makes a second Esc or Done during the fade do nothing. The callback is moved out so it
// runs once, and it runs immediately rather than after the fade. The QPointer skips deleteLater if
// the view is already gone when the fade ends.
void VXSetListView::close() {
    if (m_closing) return;
    m_closing = true;
    setUserInteractionEnabled(false);
    QPointer<VXSetListView> self(this);
    auto closed = std::move(m_closed);
    VXAnimator::fade(this, 0.0, 0.3, [self] {
        if (self) self->deleteLater();
    });
    if (closed) closed();
}

// Runs the edit with the selected index only when the session has a selection; with no selection
// every song-level control does nothing.
void VXSetListView::changeSelected(const std::function<void(std::size_t)>& edit) {
    if (const auto selected = m_session.selected()) edit(*selected);
}

// The songs reference is taken once before the switch, and the lambdas below read it by reference.
void VXSetListView::act(Control control) {
    const auto& songs = m_session.set().songs;
    switch (control) {
        case Control::kUp:
            changeSelected([this](std::size_t i) {
                // Up on the first song does nothing.
                if (i > 0) m_session.move(i, i - 1);
            });
            break;
        case Control::kDown:
            changeSelected([this](std::size_t i) { m_session.move(i, i + 1); });
            break;
        case Control::kRemove:
            changeSelected([this](std::size_t i) { m_session.remove(i); });
            break;
        case Control::kSlower:
        case Control::kFaster:
            changeSelected([&, this](std::size_t i) {
                const std::int64_t step = control == Control::kFaster ? kTempoStep : -kTempoStep;
                m_session.setTempo(i, m_session.songs()[i].bpm + step);
            });
            break;
        case Control::kCountIn:
            changeSelected([&, this](std::size_t i) {
                // The count-in cycles from 0 up to SetList::kMaxCountInBars, and one more press
                // wraps it to 0, because (max + 1) % (max + 1) is 0.
                m_session.setCountIn(i,
                                     (songs[i].countInBars + 1) % (SetList::kMaxCountInBars + 1));
            });
            break;
        case Control::kEnd:
            changeSelected([&, this](std::size_t i) {
                // Toggles the end between stop and segue; any value other than kStop becomes
                // kStop.
                m_session.setEnd(i, songs[i].end == SetListSong::End::kStop
                                        ? SetListSong::End::kSegue
                                        : SetListSong::End::kStop);
            });
            break;
        case Control::kProgramDown:
        case Control::kProgramUp:
            changeSelected([&, this](std::size_t i) {
                // An unset program counts as 0, so Prog + from unset gives 1 and Prog - gives -1.
                // Any result below SetList::kLowestProgram clears the program instead of storing
                // it.
                const int now = songs[i].program.value_or(0);
                const int next = control == Control::kProgramUp ? now + 1 : now - 1;
                m_session.setProgram(
                    i, next < SetList::kLowestProgram ? std::nullopt : std::optional(next));
            });
            break;
        case Control::kNew:
            m_session.newSet("New Set");
            m_status = QStringLiteral("A new set");
            break;
        case Control::kOpen:
            // Each press toggles the side list between tracks and saved sets, and re-reads the
            // saved sets each time.
            m_showsSets = !m_showsSets;
            m_sets = m_session.savedSets();
            break;
        case Control::kSave: {
            // save fills why on failure, and that text is shown in the status line.
            std::string why;
            m_status =
                m_session.save(&why)
                    ? QStringLiteral("Saved as %1").arg(text(m_session.file().filename().string()))
                    : QStringLiteral("Could not save: %1").arg(text(why));
            break;
        }
        case Control::kDone:
            close();
            // Returns rather than breaking, so refresh and update are skipped once the view has
            // begun closing.
            return;
    }
    refresh();
    update();
}

// The index points into whichever side list is showing, and an index past its end is ignored.
// After an open attempt the side list goes back to tracks, whether or not the open succeeded.
void VXSetListView::addOrOpen(std::size_t index) {
    if (m_showsSets) {
        if (index >= m_sets.size()) return;
        std::string why;
        m_status = m_session.open(m_sets[index], &why)
                       ? QStringLiteral("Opened %1").arg(text(m_sets[index].filename().string()))
                       : QStringLiteral("Could not open: %1").arg(text(why));
        m_showsSets = false;
    } else {
        if (index >= m_tracks.size()) return;
        // A false result from add is reported as the track not being able to join this set.
        m_status = m_session.add(m_tracks[index])
                       ? QStringLiteral("Added %1").arg(text(m_tracks[index].stem().string()))
                       : QStringLiteral("%1 cannot join this set")
                             .arg(text(m_tracks[index].stem().string()));
    }
    refresh();
    update();
}

// The name is overwritten only while the field lacks focus, so the user's typing is not clobbered.
// When nothing is selected, every button except New, Open, Save and Done is dimmed to 0.4 and
// disabled. Open shows as selected while the saved sets are listed.
void VXSetListView::refresh() {
    if (!m_name->hasFocus()) m_name->setText(text(m_session.set().name));
    const bool any = m_session.selected().has_value();
    for (const auto& [control, made] : m_buttons) {
        const bool needsSong = control != Control::kNew && control != Control::kOpen &&
                               control != Control::kSave && control != Control::kDone;
        const bool usable = !needsSong || any;
        made->setAlpha(usable ? 1.0 : 0.4);
        made->setUserInteractionEnabled(usable);
    }
    button(Control::kOpen)->setSelected(m_showsSets);
}

// Uses index + 1 because the first row of each list holds the heading. For example, with rowHeight
// 40, song 0 starts 40 below m_songList.top().
QRectF VXSetListView::songRow(std::size_t index) const {
    return QRectF(m_songList.left(), m_songList.top() + rowHeight() * (index + 1),
                  m_songList.width(), rowHeight());
}

QRectF VXSetListView::addRow(std::size_t index) const {
    return QRectF(m_addList.left(), m_addList.top() + rowHeight() * (index + 1), m_addList.width(),
                  rowHeight());
}

std::optional<std::size_t> VXSetListView::songAt(QPointF point) const {
    for (std::size_t i = 0; i < m_session.songs().size(); ++i)
        if (songRow(i).contains(point)) return i;
    return std::nullopt;
}

// Also requires the row to end within the add list. This matches paint, which stops drawing rows
// that overflow, so undrawn rows cannot be tapped.
std::optional<std::size_t> VXSetListView::addAt(QPointF point) const {
    const std::size_t count = m_showsSets ? m_sets.size() : m_tracks.size();
    for (std::size_t i = 0; i < count; ++i)
        if (addRow(i).contains(point) && addRow(i).bottom() <= m_addList.bottom()) return i;
    return std::nullopt;
}

// A press records the song row under its first point, and the release decides the outcome. A press
// on a song then a release on another song moves it there and selects it. A release on the same
// song selects it. A press outside the songs with a release on a side-list row adds a track or
// opens a set. Every phase returns true, so each pointer event stops here.
bool VXSetListView::pointerEvent(const VXPointerEvent& event) {
    if (event.phase == VXPointerPhase::Began && !event.points.isEmpty()) {
        m_pressedSong = songAt(event.points.first());
        return true;
    }
    if (event.phase != VXPointerPhase::Ended) return true;
    // A song dragged onto another row moves there; a tap selects it.
    if (m_pressedSong) {
        const std::optional<std::size_t> target = songAt(event.releasedAt);
        if (target && *target != *m_pressedSong) {
            m_session.move(*m_pressedSong, *target);
            m_session.select(*target);
        } else if (target) {
            m_session.select(*target);
        }
    } else if (const auto row = addAt(event.releasedAt)) {
        addOrOpen(*row);
    }
    // Cleared so the next gesture starts without a pressed song.
    m_pressedSong.reset();
    refresh();
    update();
    return true;
}

// Accepting the ShortcutOverride for these keys sends them to keyPressEvent instead of letting
// application shortcuts take them.
bool VXSetListView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
            case Qt::Key_N:
            case Qt::Key_S:
            case Qt::Key_E:
            case Qt::Key_L:
                event->accept();
                return true;
            default:
                break;
        }
    }
    return VXView::event(event);
}

// Cases that return have already refreshed through act or close; cases that break fall through to
// refresh and update below.
void VXSetListView::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto selected = m_session.selected();
    const std::size_t count = m_session.songs().size();
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Up:
            if (alt) {
                act(Control::kUp);
            } else if (count > 0) {
                // Without a selection, Up and Down both select the first song. Otherwise the
                // selection is clamped at the ends: with 3 songs and index 2 selected, Down stays
                // on 2.
                m_session.select(selected && *selected > 0 ? *selected - 1 : 0);
            }
            break;
        case Qt::Key_Down:
            if (alt) {
                act(Control::kDown);
            } else if (count > 0) {
                m_session.select(selected ? std::min(*selected + 1, count - 1) : 0);
            }
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            act(Control::kRemove);
            return;
        case Qt::Key_Minus:
            act(Control::kSlower);
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            act(Control::kFaster);
            return;
        case Qt::Key_C:
            act(Control::kCountIn);
            return;
        case Qt::Key_E:
            act(Control::kEnd);
            return;
        case Qt::Key_P:
            act(shift ? Control::kProgramDown : Control::kProgramUp);
            return;
        case Qt::Key_S:
            // Without Ctrl, S is consumed and does nothing.
            if (event->modifiers() & Qt::ControlModifier) act(Control::kSave);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter makes the selected song the current one through goTo.
            if (selected) m_session.goTo(*selected);
            break;
        case Qt::Key_N:
            // N steps to the next song, and Shift+N steps to the previous one.
            if (shift) {
                m_session.previous();
            } else {
                m_session.next();
            }
            break;
        default:
            VXView::keyPressEvent(event);
            return;
    }
    refresh();
    update();
}

// Paints the panel, the title, the status line to the right of the name field, the song table, and
// the side list, in that order.
void VXSetListView::paint(QPainter& painter) {
    paintStagePanel(painter, rect(), m_panel);

    const double left = m_panel.left() + pad();
    painter.setPen(VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(35, 20));
    painter.drawText(QRectF(left, m_panel.top() + pad(), m_panel.width() * 0.3, titleHeight()),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Set List"));
    painter.setFont(VXFonts::dinCondBold(18, 11));
    painter.setPen(VXStagePalette::textSecondary());
    // While a song is current, the status line names it. Otherwise it shows the last message left
    // by act or addOrOpen.
    const QString playing = m_session.current()
                                ? QStringLiteral("Playing: %1").arg(text(m_session.currentTitle()))
                                : m_status;
    painter.drawText(
        QRectF(m_name->geometry().right() + pad(), m_panel.top() + pad(),
               m_panel.right() - m_name->geometry().right() - 2 * pad(), titleHeight()),
        Qt::AlignRight | Qt::AlignTop,
        painter.fontMetrics().elidedText(
            playing, Qt::ElideRight,
            static_cast<int>(m_panel.right() - m_name->geometry().right() - 2 * pad())));

    // The songs: number, title, tempo, count-in, end, program.
    painter.setFont(VXFonts::dinCondBold(18, 11));
    painter.setPen(VXStagePalette::textSecondary());
    const double w = m_songList.width();
    // The column fractions add up to 1.0 (0.07 + 0.43 + 0.14 + 0.14 + 0.11 + 0.11). The heading
    // and every row share these cells, so text lines up under the headings.
    const auto columns = [&](const QRectF& row) {
        return std::array<QRectF, 6>{
            QRectF(row.left(), row.top(), w * 0.07, row.height()),
            QRectF(row.left() + w * 0.07, row.top(), w * 0.43, row.height()),
            QRectF(row.left() + w * 0.50, row.top(), w * 0.14, row.height()),
            QRectF(row.left() + w * 0.64, row.top(), w * 0.14, row.height()),
            QRectF(row.left() + w * 0.78, row.top(), w * 0.11, row.height()),
            QRectF(row.left() + w * 0.89, row.top(), w * 0.11, row.height())};
    };
    const QRectF header(m_songList.left(), m_songList.top(), w, rowHeight());
    const auto headerCells = columns(header);
    const char* headings[] = {"#", "Song", "BPM", "Count-in", "End", "Prog"};
    for (std::size_t c = 0; c < headerCells.size(); ++c)
        painter.drawText(headerCells[c], Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(headings[c]));
    painter.setFont(VXFonts::dinCondBold(22, 13));
    const auto& songs = m_session.songs();
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const QRectF row = songRow(i);
        // Rows only go lower, so the first row that overflows the list ends the loop.
        if (row.bottom() > m_songList.bottom()) break;
        if (m_session.selected() == i) painter.fillRect(row, VXStagePalette::backgroundRaised());
        painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
        painter.drawLine(row.topLeft(), row.topRight());
        const LoadedSetSong& song = songs[i];
        const bool playing = m_session.current() == i;
        // An unreadable song is drawn in the alert colour even when it is playing; a readable
        // playing song uses the accent colour.
        painter.setPen(!song.isReadable() ? VXStagePalette::alert()
                       : playing          ? VXStagePalette::accent()
                                          : VXStagePalette::text());
        const auto cells = columns(row);
        // The loaded song supplies the title and bpm, and the set entry supplies count-in, end and
        // program, both read at index i. An unreadable song shows a blank bpm and a note after its
        // title.
        const SetListSong& entry = m_session.set().songs[i];
        const QString cellText[] = {
            QString::number(i + 1),
            song.isReadable() ? text(song.title)
                              : QStringLiteral("%1 (cannot be read)").arg(text(song.title)),
            song.isReadable() ? QString::number(song.bpm) : QString(),
            QString::number(entry.countInBars),
            QString::fromLatin1(SetList::endName(entry.end)),
            entry.program ? QString::number(*entry.program) : QStringLiteral("-")};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            painter.drawText(cells[c], Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(cellText[c], Qt::ElideRight,
                                                              static_cast<int>(cells[c].width())));
        }
    }

    // What may be added, or the saved sets.
    painter.setFont(VXFonts::dinCondBold(18, 11));
    painter.setPen(VXStagePalette::textSecondary());
    painter.drawText(QRectF(m_addList.left(), m_addList.top(), m_addList.width(), rowHeight()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     m_showsSets ? QStringLiteral("Saved sets: tap to open")
                                 : QStringLiteral("Tracks and demos: tap to add"));
    painter.setFont(VXFonts::dinCondBold(20, 12));
    // Both lists hold paths, so either one is shown by file stem. Rows that would overflow the
    // list are not drawn, which matches the check in addAt.
    const auto& names = m_showsSets ? m_sets : m_tracks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QRectF row = addRow(i);
        if (row.bottom() > m_addList.bottom()) break;
        painter.setPen(QPen(VXStagePalette::panelEdge(), 1.0));
        painter.drawLine(row.topLeft(), row.topRight());
        painter.setPen(VXStagePalette::text());
        painter.drawText(
            row, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(text(names[i].stem().string()), Qt::ElideRight,
                                             static_cast<int>(row.width())));
    }
}

}  // namespace korvane
