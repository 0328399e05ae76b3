#pragma once

#include "ui/files/NameFields.h"
#include "ui/files/VXFilesPanel.h"
#include "ui/files/VXFilesPanelDelegates.h"

namespace korvane {

// The save panel: names the current track (author and title) and saves it to the documents
// folder, asking before it replaces a saved track of the same name. A save that fails (a full
// disk) says why and keeps the panel and any earlier document. Enter in the title saves.
// Main thread only.
class VXSaveTrackViewController : public VXFilesPanel {
    Q_OBJECT
  public:
    VXSaveTrackViewController(FilesContext context, VXSaveTrackViewControllerDelegate* delegate,
                              QObject* parent = nullptr);

    void saveButtonPressed();
    void closeButtonPressed() override;
    QWidget* initialFocus() override;

    VXPanelTextField* authorTextField() const { return m_fields.author; }
    VXPanelTextField* titleTextField() const { return m_fields.title; }
    VXButton* saveButton() const { return m_saveButton; }

  protected:
    void buildPanel() override;

  private:
    bool save();

    VXSaveTrackViewControllerDelegate* m_delegate;
    NameFields m_fields;
    VXButton* m_saveButton = nullptr;
};

}  // namespace korvane
