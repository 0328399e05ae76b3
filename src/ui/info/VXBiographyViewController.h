#pragma once

#include <QPixmap>
#include <QString>
#include <filesystem>
#include <vector>

#include "ui/base/VXViewController.h"

namespace korvane {

class AnalyticsLog;
class InfoScrollView;
class PictureView;
class VXButton;
class VXImageView;
class VXLabel;
class WrappedTextView;

// The musicians behind the content: their names in a list on the left and, for the chosen
// one, a picture and a text on the right, from the shipped Biography property list. Opened
// from the editor's biography button with the cross-fade; its back button leaves the same way.
// Main thread only.
class VXBiographyViewController : public VXViewController {
    Q_OBJECT
  public:
    struct Entry {
        QString name;
        QString content;
        QString image;  // a picture among the resources, or empty
    };

    // `resources` holds Biography.plist and the pictures it names.
    VXBiographyViewController(std::filesystem::path resources, AnalyticsLog* analytics,
                              QObject* parent = nullptr);

    // The entries of <resources>/Biography.plist in order; none when it cannot be read.
    static std::vector<Entry> readEntries(const std::filesystem::path& resources);

    const std::vector<Entry>& entries() const { return m_entries; }
    int selectedIndex() const { return m_selected; }
    // A row chosen by touch, mouse or keys; the row already shown is ignored.
    void didSelectRow(int row);
    void backButtonPressed();

    // ---- for tests ----
    VXButton* backButton() const { return m_backButton; }
    InfoScrollView* nameList() const { return m_list; }
    InfoScrollView* contentArea() const { return m_content; }
    // The picture shown now, or null when the entry has none.
    PictureView* contentImage() const;
    WrappedTextView* contentText() const { return m_text; }
    QRectF rowFrame(int row) const;

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;
    void viewDidLoad() override;

  private:
    void layout();
    void buildRows();
    void updateContent();
    QPixmap pictureFor(const QString& image) const;
    void refreshRowLooks();

    std::filesystem::path m_resources;
    AnalyticsLog* m_analytics;
    std::vector<Entry> m_entries;
    int m_selected = -1;

    VXView* m_root = nullptr;
    VXLabel* m_title = nullptr;
    VXLabel* m_subtitle = nullptr;
    VXButton* m_backButton = nullptr;
    VXImageView* m_listBackground = nullptr;
    InfoScrollView* m_list = nullptr;
    std::vector<VXView*> m_rows;
    InfoScrollView* m_content = nullptr;
    PictureView* m_image = nullptr;
    WrappedTextView* m_text = nullptr;
};

}  // namespace korvane
