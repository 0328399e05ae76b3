#pragma once

#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/VXAudioServiceListener.h"
#include "platform/TimerHandle.h"
#include "ui/files/VXFilesPanel.h"
#include "ui/files/VXFilesPanelDelegates.h"
#include "ui/files/VXFilterView.h"
#include "ui/files/VXRecordingDetailCell.h"

namespace korvane {

class AacFileConverter;
class TrackRenderer;
class VXImageView;
class VXProgressHud;
class VXTrackListView;

// The share panel: lists the user's recordings and saved tracks; for the chosen one it offers
// e-mail, the share sheet and, for a saved track, rendering its audio first (with or without
// its block-level mixing). A saved track renders as its document has it, in its own style, with
// the progress ring following the rendering and a way to cancel. Main thread only.
class VXShareTrackViewController : public VXFilesPanel,
                                   public VXFilterDelegate,
                                   public VXRecordingDetailCellDelegate,
                                   public VXAudioServiceListener {
    Q_OBJECT
  public:
    enum class Mode { kList, kTrackOptions, kRecordingOptions };

    // What the last rendering was asked for, so callers can tell what went out.
    struct RenderRequest {
        std::filesystem::path document;
        std::uint64_t styleNumber = 0;
        bool blockLevelMixing = false;
        double speedFactor = 1.0;
    };

    VXShareTrackViewController(FilesContext context, VXShareTrackViewControllerDelegate* delegate,
                               QObject* parent = nullptr);
    ~VXShareTrackViewController() override;

    void closeButtonPressed() override;
    QWidget* initialFocus() override;

    // ---- the steps, also for keys and tests ----
    void didSelectRow(int row);
    void deleteButtonTapped(int row);
    void shareEmailButtonPressed();
    void sharingButtonPressed();
    void shareExportButtonPressed();
    void cancelRendering();

    // ---- reports ----
    void filterTypeChanged(VXFilterView* filter) override;
    void playButtonPressedForCell(VXRecordingDetailCell* cell) override;
    void soundDidStopPlaying(const std::string& tag) override;

    // ---- state ----
    Mode mode() const { return m_mode; }
    const QStringList& savedTracks() const { return m_savedTracks; }
    const QStringList& recordings() const { return m_recordings; }
    VXFilterView* fileChooser() const { return m_fileChooser; }
    VXFilterView* contentChooser() const { return m_contentChooser; }
    VXTrackListView* trackList() const { return m_list; }
    VXButton* emailButton() const { return m_emailButton; }
    VXButton* otherButton() const { return m_otherButton; }
    VXButton* exportButton() const { return m_exportButton; }
    const QString& otherButtonTitle() const { return m_otherTitle; }
    VXButton* cancelButton() const { return m_cancelButton; }
    VXProgressHud* progressHud() const { return m_hud; }
    std::optional<int> playingRow() const { return m_playingRow; }
    const std::optional<RenderRequest>& lastRenderRequest() const { return m_lastRender; }
    bool isRendering() const;

  protected:
    void buildPanel() override;

  private:
    void loadMyRecordingsData();
    void loadMyKvfData();
    const QStringList& currentList() const;
    void showShareOptions(bool animated);
    void showAudioShareOptions(bool animated);
    void askAboutAutomation(bool forSharing);
    bool mailCheck();
    void renderAudio(bool blockLevelMixing);
    void audioDidRender();
    void convert(const QString& wav, const QString& m4a);
    void createEmailWithAudio(bool audio, bool kvfFile);
    void presentShareSheet(const QString& file);
    void stopAudition(bool fadeOut);
    void endRenderingUi();
    void close();
    VXRecordingDetailCell* recordingCell(int row) const;

    VXShareTrackViewControllerDelegate* m_delegate;
    Mode m_mode = Mode::kList;
    QStringList m_savedTracks;
    QStringList m_recordings;
    int m_selectedRow = -1;
    QString m_documentToShare;
    QString m_audioToShare;
    QString m_emailAudio;
    bool m_attachAudio = false;
    bool m_attachDocument = false;
    bool m_sharing = false;
    QString m_renderingName;  // "<name>-<author>" of the track being rendered
    std::optional<int> m_playingRow;
    std::optional<RenderRequest> m_lastRender;
    std::unique_ptr<TrackRenderer> m_renderer;
    std::unique_ptr<AacFileConverter> m_converter;
    bool m_closed = false;
    QString m_otherTitle = QStringLiteral("Other");

    VXFilterView* m_fileChooser = nullptr;
    VXTrackListView* m_list = nullptr;
    VXLabel* m_optionsHeading = nullptr;
    VXImageView* m_divider = nullptr;
    VXView* m_line = nullptr;
    VXButton* m_emailButton = nullptr;
    VXButton* m_otherButton = nullptr;
    VXButton* m_exportButton = nullptr;
    VXFilterView* m_contentChooser = nullptr;
    VXProgressHud* m_hud = nullptr;
    VXButton* m_cancelButton = nullptr;
    TimerHandle m_delay;
};

}  // namespace korvane
