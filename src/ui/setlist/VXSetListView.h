#pragma once

#include <QRectF>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "ui/base/VXView.h"

class QLineEdit;

namespace korvane {

class SetListSession;
class VXButton;

// The Set List screen, over the whole host dimmed: the set's songs in order on the left (each
// with its tempo, count-in, end and MIDI program), saved tracks and demos to add on the right
// (or the saved sets, to open one), the set's name above and the controls below. Drag a song
// to move it, or use the keys: Up/Down select, Alt+Up/Alt+Down move, Delete removes, -/+ tempo,
// C count-in, E end, P/Shift+P program, Return plays the song from its start, N/Shift+N next and
// previous song, Ctrl+S saves, Escape closes. Main thread only.
class VXSetListView : public VXView {
    Q_OBJECT
  public:
    // `tracks` lists what may be added: saved tracks, then demos.
    VXSetListView(SetListSession& session, std::vector<std::filesystem::path> tracks, VXView* host);

    // Fades in over the host and takes the keyboard; `closed` hears when it has gone.
    void show(std::function<void()> closed = {});
    void close();

    // For tests: the controls by what they do.
    enum class Control {
        kUp,
        kDown,
        kRemove,
        kSlower,
        kFaster,
        kCountIn,
        kEnd,
        kProgramDown,
        kProgramUp,
        kNew,
        kOpen,
        kSave,
        kDone
    };
    VXButton* button(Control control) const;
    QLineEdit* nameField() const { return m_name; }
    // Where a song's row and a track's (or set's) row are, in this view's points.
    QRectF songRow(std::size_t index) const;
    QRectF addRow(std::size_t index) const;
    bool showsSets() const { return m_showsSets; }
    const QString& statusText() const { return m_status; }

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The screen's keys are its own while it shows, not the screen's behind it.
    bool event(QEvent* event) override;
    bool pointerEvent(const VXPointerEvent& event) override;

  private:
    VXButton* makeButton(const QString& title, const QString& accessibleName, Control control);
    void act(Control control);
    void changeSelected(const std::function<void(std::size_t)>& edit);
    void refresh();
    std::optional<std::size_t> songAt(QPointF point) const;
    std::optional<std::size_t> addAt(QPointF point) const;
    void addOrOpen(std::size_t index);

    SetListSession& m_session;
    std::vector<std::filesystem::path> m_tracks;
    std::vector<std::filesystem::path> m_sets;
    bool m_showsSets = false;
    QRectF m_panel;
    QRectF m_songList;
    QRectF m_addList;
    QLineEdit* m_name = nullptr;
    std::vector<std::pair<Control, VXButton*>> m_buttons;
    QString m_status;
    std::optional<std::size_t> m_pressedSong;
    std::function<void()> m_closed;
    bool m_closing = false;
};

}  // namespace korvane
