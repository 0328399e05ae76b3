#pragma once

#include <QHash>
#include <QPixmap>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ui/base/VXViewController.h"
#include "ui/library/VXGenreStyleViewCellDelegate.h"

namespace korvane {

class AnalyticsLog;
class GuideViewController;
class KVAudioEngine;
class NotificationCenter;
class StyleAudition;
class StylePanelScrollView;
class SubGenreListView;
class UserSettings;
class VXAlertView;
class VXAudioService;
class VXBackingTrackService;
class VXButton;
class VXGenre;
class VXGenreSelectorViewControllerDelegate;
class VXLabel;
class VXStyle;
class VXStyleViewCell;

// The genre browser: every genre's sub-genres on the left, each genre a heading over its own
// (the current sub-genre selected), one panel per style of the selected sub-genre on the right. A
// style is applied under the cadenza and time-signature rules, started as a new track, heard before
// either (groove A through the sound players, apart from the track), or met through its demo
// tracks; the sub-genre's groove guide opens full screen. Keys: Up/Down move through the list or
// the panels, Right/Left (or Tab) switch between them, Enter applies, Space plays or stops groove
// A, N creates a new track, 1 to 9 open demos, G the guide, Esc goes back. Main thread only.
class VXGenreSelectorViewController : public VXViewController, public VXGenreStyleViewCellDelegate {
    Q_OBJECT
  public:
    struct Collaborators {
        VXBackingTrackService& service;
        KVAudioEngine& engine;
        NotificationCenter& notifications;
        AnalyticsLog* analytics = nullptr;
        UserSettings* settings = nullptr;  // a web address for the help button
        // Opens a web address; the desktop's browser when empty.
        std::function<void(const QUrl&)> openUrl = {};
        // The sound players the audition plays through; none: the play controls do nothing.
        VXAudioService* audio = nullptr;
        // Where the mixed auditions are kept; empty: "Auditions" in the temporary folder.
        std::filesystem::path auditionFolder = {};
    };

    explicit VXGenreSelectorViewController(Collaborators collaborators, QObject* parent = nullptr);
    ~VXGenreSelectorViewController() override;

    void setDelegate(VXGenreSelectorViewControllerDelegate* delegate) { m_delegate = delegate; }
    VXGenreSelectorViewControllerDelegate* delegate() const { return m_delegate; }

    // ---- the panels' reports ----
    void changeStyleButtonPressed(const VXStyle* style) override;
    void neoTrackButtonPressed(const VXStyle* style) override;
    void didSelectDemoWithIndex(int index, const VXStyle* style) override;
    void auditionButtonPressed(const VXStyle* style) override;

    // ---- buttons and rows (also the keys') ----
    void backButtonPressed();
    void helpButtonPressed();
    void pdfButtonTapped();
    // Selects row `row` among the sub-genres of `selectedGenre`.
    void selectRow(int row);
    // Selects a sub-genre of any genre; it and its genre become the selected ones.
    void selectSubGenre(const VXGenre* subGenre);
    // Equal codes match, and so do 4/4 and 12/8 either way.
    static bool timeSignaturesCompatible(std::int64_t current, std::int64_t withSignature);
    // Shows the time-signature alert when the pair does not match.
    bool isValidTimeSignature(std::int64_t current, std::int64_t andNewTimeSignature);

    // ---- state, for the shell and tests ----
    // The genre of the selected sub-genre.
    const VXGenre* selectedGenre() const { return m_selectedGenre; }
    int selectedIndex() const { return m_selectedIndex; }
    const VXGenre* selectedSubGenre() const;
    const VXStyle* selectedStyle() const { return m_selectedStyle; }
    bool isDisplayingDocument() const { return m_isDisplayingDocument; }
    QString genreLabelText() const;
    QString subGenreLabelText() const;
    SubGenreListView* genresTableView() const { return m_genresTableView; }
    StylePanelScrollView* genreDetailTableView() const { return m_genreDetailTableView; }
    const std::vector<VXStyleViewCell*>& styleCells() const { return m_cells; }
    // "back", "help", "pdf".
    VXButton* button(const QString& name) const;
    VXAlertView* visibleAlert() const;
    // The guide on screen, while it is.
    GuideViewController* guide() const { return m_guide; }
    StyleAudition& audition() const { return *m_audition; }
    // The panel the keys point at (-1 while they move through the list).
    int focusedPanel() const { return m_focusedPanel; }

    void viewDidAppear() override;
    void viewWillDisappear() override;

  protected:
    VXView* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layoutControls();
    void reloadPanels();
    void updateGenreLabels();
    void placeSubGenreLabel();
    void selectCurrentGenreRow();
    int listRowOf(const VXGenre* subGenre) const;
    void refreshAuditionState();
    QPixmap pictureFor(const VXStyle& style);
    void close();
    void showMessage(const QString& message);
    void report(const std::string& phrase);
    bool handleKey(int key);
    void focusPanel(int index);

    Collaborators m_c;
    VXGenreSelectorViewControllerDelegate* m_delegate = nullptr;
    const VXGenre* m_selectedGenre = nullptr;
    std::vector<const VXGenre*> m_rows;  // the list's rows: every sub-genre, genre by genre
    int m_selectedIndex = -1;
    const VXStyle* m_selectedStyle = nullptr;
    bool m_isDisplayingDocument = false;
    int m_focusedPanel = -1;
    std::unique_ptr<StyleAudition> m_audition;
    QHash<quint64, QPixmap> m_pictures;

    VXView* m_root = nullptr;
    VXButton* m_genreButton = nullptr;
    VXButton* m_helpButton = nullptr;
    VXButton* m_pdfButton = nullptr;
    VXLabel* m_genreLabel = nullptr;
    VXLabel* m_subGenreLabel = nullptr;
    SubGenreListView* m_genresTableView = nullptr;
    StylePanelScrollView* m_genreDetailTableView = nullptr;
    std::vector<VXStyleViewCell*> m_cells;
    GuideViewController* m_guide = nullptr;
};

}  // namespace korvane
