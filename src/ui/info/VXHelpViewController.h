#pragma once

#include <QUrl>
#include <functional>

#include "ui/base/VXViewController.h"
#include "ui/info/HelpTopic.h"

class QTextBrowser;

namespace korvane {

class UserSettings;
class VXButton;
class VXLabel;

// The user guide inside the application, so help works with no network: one page of the
// shipped guide in a text browser, with the contents, back and close buttons. Links between
// pages stay here; web and mail links open outside. Main thread only.
class VXHelpViewController : public VXViewController {
    Q_OBJECT
  public:
    VXHelpViewController(HelpTopic topic, std::function<void(const QUrl&)> openUrl,
                         QObject* parent = nullptr);

    // What a help button does: the address set for the topic in the settings when there is
    // one (the browser opens it; returns null), otherwise this viewer on the topic's page,
    // presented over `host`.
    static VXHelpViewController* openHelp(HelpTopic topic, VXView* host,
                                          const UserSettings* settings,
                                          std::function<void(const QUrl&)> openUrl);

    HelpTopic topic() const { return m_topic; }
    // The page shown now.
    QUrl source() const;
    QString pageTitle() const;
    QTextBrowser* browser() const { return m_browser; }
    VXButton* button(const QString& name) const;  // "contents", "back", "close"

    void contentsButtonPressed();
    void backButtonPressed();
    void closeButtonPressed();
    // Follows a link as a tap on it would.
    void linkClicked(const QUrl& url);

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;

  private:
    void pageChanged();

    HelpTopic m_topic;
    std::function<void(const QUrl&)> m_openUrl;
    VXView* m_root = nullptr;
    VXLabel* m_title = nullptr;
    VXLabel* m_pageTitle = nullptr;
    VXView* m_sheet = nullptr;
    QTextBrowser* m_browser = nullptr;
    VXButton* m_contents = nullptr;
    VXButton* m_back = nullptr;
    VXButton* m_close = nullptr;
};

}  // namespace korvane
