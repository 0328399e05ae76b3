#pragma once

#include <QStringList>
#include <optional>

#include "ui/files/VXFilesPanel.h"
#include "ui/files/VXFilesPanelDelegates.h"

namespace korvane {

class VXTrackListView;

// The open panel: the user's saved tracks, one row each; a row opens its track after a
// question about unsaved changes, and its delete button removes the file after a confirmation.
// Arrows and Enter work the list, Delete asks to delete the row. Main thread only.
class VXOpenTrackViewController : public VXFilesPanel {
    Q_OBJECT
  public:
    VXOpenTrackViewController(FilesContext context, VXOpenTrackViewControllerDelegate* delegate,
                              QObject* parent = nullptr);

    void closeButtonPressed() override;
    QWidget* initialFocus() override;
    // Rows: the full paths listed.
    const QStringList& data() const { return m_data; }
    VXTrackListView* trackList() const { return m_trackList; }
    const std::optional<QString>& pathToLoad() const { return m_pathToLoad; }

    void didSelectRow(int row);
    void deleteButtonTapped(int row);

  protected:
    void buildPanel() override;

  private:
    void loadMyFilesData();

    VXOpenTrackViewControllerDelegate* m_delegate;
    VXTrackListView* m_trackList = nullptr;
    QStringList m_data;
    std::optional<QString> m_pathToLoad;
};

}  // namespace korvane
