#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/base/VXViewController.h"
#include "ui/editor/TrackBuilderTableManager.h"

namespace korvane {

class InfoScrollView;
class TrackBuilder;
class TrackBuilderPasteMenu;
class TrackBuilderViewControllerDelegate;
class UserSettings;
class VXButton;
class VXLabel;
class VXTrack;

// Where the builder's help button sends the user: the settings may name a web page.
struct TrackBuilderHelp {
    const UserSettings* settings = nullptr;
    std::function<void(const QUrl&)> openUrl = {};
};

// The track builder screen: the current track as a list of named sections (from its bar
// comments) to copy, paste above or below, and delete, with a running total against the
// 360-bar limit. Closing it is the only way out and writes the sections back into the track.
// Touch, mouse and keys (arrows choose a row, Ctrl+C / Ctrl+V / Ctrl+Shift+V, Delete, Escape).
// Main thread only.
class TrackBuilderViewController : public VXViewController,
                                   private TrackBuilderTableManagerDelegate {
    Q_OBJECT
  public:
    using Help = TrackBuilderHelp;

    // A builder screen for `track`, or null when the track cannot be cut into sections.
    static TrackBuilderViewController* createWith(std::shared_ptr<VXTrack> track,
                                                  std::uint32_t beatsPerBar,
                                                  TrackBuilderViewControllerDelegate* delegate,
                                                  Help help = {}, QObject* parent = nullptr);
    ~TrackBuilderViewController() override;

    TrackBuilder& trackBuilder() const { return *m_trackBuilder; }
    TrackBuilderTableManager* tableManager() const { return m_tableManager; }
    InfoScrollView* tableView() const { return m_tableView; }
    VXView* noContentView() const { return m_noContentView; }
    TrackBuilderPasteMenu* pasteMenu() const { return m_pasteMenu; }
    VXButton* closeButton() const { return m_closeButton; }
    VXButton* helpButton() const { return m_helpButton; }
    VXLabel* totalLabel() const { return m_totalLabel; }
    VXLabel* hintLabel() const { return m_hintLabel; }
    // The text of the running total, e.g. "24 of 360 bars".
    QString totalText() const;

    // Builds the track, tells the delegate and leaves (the only way out).
    void closeButtonTapped();
    void helpButtonTapped();

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;
    void viewDidLoad() override;

  private:
    TrackBuilderViewController(std::unique_ptr<TrackBuilder> builder,
                               TrackBuilderViewControllerDelegate* delegate, Help help,
                               QObject* parent);

    // TrackBuilderTableManagerDelegate
    void showAlert(const QString& title, const QString& message) override;
    void setNoContentVisible(bool visible) override;
    void showPasteMenu(TrackBuilderCell& cell) override;
    void sectionsDidChange() override;

    void installKeys();
    bool isBusy() const;

    std::unique_ptr<TrackBuilder> m_trackBuilder;
    TrackBuilderViewControllerDelegate* m_delegate;
    Help m_help;
    TrackBuilderTableManager* m_tableManager = nullptr;
    bool m_closed = false;

    VXView* m_root = nullptr;
    VXLabel* m_title = nullptr;
    VXLabel* m_totalLabel = nullptr;
    VXLabel* m_hintLabel = nullptr;
    VXButton* m_closeButton = nullptr;
    VXButton* m_helpButton = nullptr;
    InfoScrollView* m_tableView = nullptr;
    VXView* m_noContentView = nullptr;
    TrackBuilderPasteMenu* m_pasteMenu = nullptr;
};

}  // namespace korvane
