#pragma once

#include <QString>
#include <filesystem>
#include <memory>

#include "engine/VXAudioServiceListener.h"
#include "ui/files/NameFields.h"
#include "ui/files/VXFilesPanel.h"
#include "ui/files/VXFilesPanelDelegates.h"

namespace korvane {

class AacFileConverter;
class VXImageView;
class VXProgressHud;

// The recording panel, shown when a recording ends: names the recording and saves it as a WAV
// in the documents folder (asking before it replaces one of the same name), plays it back, and
// once saved e-mails it as m4a or hands it to the share sheet. An unsaved recording stays where
// the engine left it. Main thread only.
class VXRecordingViewController : public VXFilesPanel, public VXAudioServiceListener {
    Q_OBJECT
  public:
    static constexpr const char* kPlaybackTag = "RecordingPlayback";

    VXRecordingViewController(FilesContext context, const QString& recordingPath,
                              VXRecordingViewControllerDelegate* delegate,
                              QObject* parent = nullptr);
    ~VXRecordingViewController() override;

    void playbackButtonPressed();
    void saveButtonPressed();
    void emailButtonPressed();
    void sharingButtonPressed();
    void closeButtonPressed() override;
    QWidget* initialFocus() override;
    void soundDidStopPlaying(const std::string& tag) override;

    const QString& recordingPath() const { return m_recordingPath; }
    bool isSaved() const { return m_saved; }
    VXPanelTextField* authorTextField() const { return m_fields.author; }
    VXPanelTextField* titleTextField() const { return m_fields.title; }
    VXButton* playbackButton() const { return m_playbackButton; }
    VXButton* saveButton() const { return m_saveButton; }
    VXButton* emailButton() const { return m_emailButton; }
    VXButton* sharingButton() const { return m_sharingButton; }
    VXProgressHud* progressHud() const { return m_hud; }

  protected:
    void buildPanel() override;

  private:
    std::filesystem::path targetPath() const;
    void save(bool replacing);
    void showShareState(bool animated);
    void stopPlayback();

    VXRecordingViewControllerDelegate* m_delegate;
    QString m_recordingPath;
    bool m_saved = false;
    NameFields m_fields;
    VXLabel* m_saveInfoLabel = nullptr;
    VXLabel* m_shareInfoLabel = nullptr;
    VXImageView* m_actionIcon = nullptr;
    VXButton* m_playbackButton = nullptr;
    VXButton* m_saveButton = nullptr;
    VXButton* m_emailButton = nullptr;
    VXButton* m_sharingButton = nullptr;
    VXProgressHud* m_hud = nullptr;
    std::unique_ptr<AacFileConverter> m_converter;
};

}  // namespace korvane
