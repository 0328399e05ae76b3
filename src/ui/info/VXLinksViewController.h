#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>

#include "ui/base/VXViewController.h"

class QTextBrowser;

namespace korvane {

class AnalyticsLog;
class UserSettings;
class VXButton;
class VXLabel;
class VXLinksViewControllerDelegate;

// The links panel opened from the file menu's "More": outward links (web site, rating, the
// content site and its join page, help and new releases, social pages), the support e-mail and
// the About text, on the common panel over the dimmed screen, and the way to the settings for
// playing with other gear (also the key G). A link whose address setting is unset is shown
// disabled. Every press is counted. Main thread only.
class VXLinksViewController : public VXViewController {
    Q_OBJECT
  public:
    // Runs the mail helper with these arguments (no shell) and reports its exit code, or -1
    // when it could not be started.
    using MailRunner = std::function<void(const QString& program, const QStringList& arguments,
                                          std::function<void(int exitCode)> finished)>;

    struct Collaborators {
        UserSettings* settings = nullptr;
        AnalyticsLog* analytics = nullptr;
        // The folder holding About.html.
        std::filesystem::path resources;
        // The platform's open-address operation; the desktop's handler when empty.
        std::function<void(const QUrl&)> openUrl = {};
        // Whether mail can be composed; says why not on the notice bar. The application
        // delegate's check when empty.
        std::function<bool()> mailCheck = {};
        // xdg-email through QProcess when empty.
        MailRunner runMailer = {};
    };

    static constexpr const char* kApplicationTitle = "Korvane - Drums Vol. 1";

    explicit VXLinksViewController(Collaborators collaborators, QObject* parent = nullptr);

    void setDelegate(VXLinksViewControllerDelegate* delegate) { m_delegate = delegate; }

    // ---- the buttons' actions ----
    void websiteButtonPressed();
    void rateButtonPressed();
    void joinButtonPressed();
    void loopsButtonPressed();
    void onlineHelpButtonPressed();
    void newReleasesButtonPressed();
    void facebookButtonPressed();
    void twitterButtonPressed();
    void contactUsButtonPressed();
    void aboutButtonPressed();
    void gearButtonPressed();
    void closeButtonPressed();

    // ---- for the editor and tests ----
    // "website", "rate", "join", "loops", "onlineHelp", "newReleases", "facebook", "twitter",
    // "contactUs", "about", "gear", "close".
    VXButton* button(const QString& name) const;
    QTextBrowser* legalNotices() const { return m_legalNotices; }
    VXLabel* noticeLabel() const { return m_noticeLabel; }
    bool isShowingAbout() const;
    // The maker's notice under the buttons, with this year and version.
    static QString noticeText(int year, const QString& version);

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;

  private:
    VXButton* textButton(const QString& title);
    VXButton* imageButton(const QString& image);
    void makeGearButton();
    void layout();
    void openLink(const char* key, const char* event);
    void aboutLinkClicked(const QUrl& url);
    void report(const QString& phrase);
    bool canMail();

    Collaborators m_c;
    VXLinksViewControllerDelegate* m_delegate = nullptr;
    VXView* m_root = nullptr;
    VXView* m_panel = nullptr;
    std::map<QString, VXButton*> m_buttons;
    VXView* m_aboutHost = nullptr;
    QTextBrowser* m_legalNotices = nullptr;
    VXLabel* m_titleLabel = nullptr;
    VXLabel* m_noticeLabel = nullptr;
};

}  // namespace korvane
