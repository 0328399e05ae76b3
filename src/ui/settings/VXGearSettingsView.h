#pragma once

#include <QString>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/GearSettings.h"
#include "ui/base/VXView.h"

namespace korvane {

class GearService;
class VXButton;

// "Play with Other Gear": the MIDI clock, the JACK transport's role and the foot switch, over
// the whole host screen dimmed to 40 % black. Every change is applied at once through the gear
// service and the line under the title says what is in force (the ports, or why not). With the
// foot switch on, "Learn" beside an action maps the next note or controller pressed to it
// (MIDI learn; pressed again, it stops listening). Keys: C clock, I count-in, L lead, F follow,
// P foot switch, 1-5 learn, Escape or Return closes. Main thread only.
class VXGearSettingsView : public VXView {
    Q_OBJECT
  public:
    // `service` may be null (no JACK output: everything is shown switched off with the reason).
    VXGearSettingsView(GearService* service, VXView* host);

    // Fades in over the host and takes the keyboard; `closed` hears when it has gone.
    void show(std::function<void()> closed = {});
    void close();

    // The buttons, for tests: clock, count-in, transport off, lead, follow, foot switch, done.
    VXButton* clockButton() const { return m_clock; }
    VXButton* countInButton() const { return m_countIn; }
    VXButton* transportButton(JackSyncPorts::Transport transport) const;
    VXButton* controlButton() const { return m_control; }
    VXButton* learnButton(ControlAction action) const;
    // The action listening for its press, if any.
    std::optional<ControlAction> learning() const { return m_learning; }
    VXButton* doneButton() const { return m_done; }
    const QString& statusText() const { return m_status; }
    // The panel showing over `host` now, if any.
    static VXGearSettingsView* visibleOn(const QWidget* host);

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    VXButton* makeButton(const QString& title);
    void change(const std::function<void(GearSettings&)>& edit);
    void refresh();
    // The status line names what went wrong (nothing when `whyNot` is empty).
    void showProblem(const std::string& whyNot);
    void learn(ControlAction action);
    void learned(const std::string& whyNot);
    void stopLearning();

    GearService* m_service;
    GearSettings m_settings;
    QString m_status;
    bool m_statusIsProblem = false;
    QRectF m_panel;
    std::vector<QRectF> m_rowLabels;
    VXButton* m_clock = nullptr;
    VXButton* m_countIn = nullptr;
    VXButton* m_transportOff = nullptr;
    VXButton* m_transportLead = nullptr;
    VXButton* m_transportFollow = nullptr;
    VXButton* m_control = nullptr;
    std::array<VXButton*, std::size(kControlActions)> m_learn{};
    std::vector<QRectF> m_mappingCells;
    std::optional<ControlAction> m_learning;
    VXButton* m_done = nullptr;
    std::function<void()> m_closed;
    bool m_closing = false;
};

}  // namespace korvane
