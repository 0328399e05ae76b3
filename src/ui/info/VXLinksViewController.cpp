/*
 * A modal panel of outward links over a dimmed screen: text and image buttons for web pages, a
 * support mail button, an About view with legal notices, and a button that asks for the gear
 * settings. loadView builds every button into m_buttons under a fixed name. layout, the disabling
 * loop, the About fade and the tests all look buttons up by those names. Each address is read from
 * the settings when its button is pressed. Mail goes through xdg-email, or through injected check
 * and runner functions. Closing and the gear settings are left to the delegate, and analytics
 * events are logged only when a log is supplied.
 */
#include "ui/info/VXLinksViewController.h"

#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>

#include "platform/AnalyticsLog.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/info/AboutPage.h"
#include "ui/info/InfoResources.h"
#include "ui/info/InfoSettings.h"
#include "ui/info/VXLinksViewControllerDelegate.h"

namespace korvane {
namespace {

// Used twice: as the length of the buttons' fade-out, and as the delay before the About text
// appears.
constexpr double kAboutFadeSeconds = 0.3;
constexpr const char* kMailUnavailable =
    "Unable to send mail. Please ensure you have a mail account configured.";

// Buttons that stand for an outward link, with the setting holding its address.
struct Link {
    const char* name;
    const char* key;
};
// Every name here must match a button created in loadView, because the disabling loop looks each
// one up with at(), which throws on a missing key. A new link therefore needs both an entry here
// and a button.
constexpr Link kLinks[] = {
    {"website", InfoSettings::kWebsiteAddressKey},
    {"rate", InfoSettings::kRateAddressKey},
    {"join", InfoSettings::kJoinAddressKey},
    {"loops", InfoSettings::kLoopsAddressKey},
    {"onlineHelp", InfoSettings::kOnlineHelpAddressKey},
    {"newReleases", InfoSettings::kNewReleasesAddressKey},
    {"facebook", InfoSettings::kFacebookAddressKey},
    {"twitter", InfoSettings::kTwitterAddressKey},
};

// Calls finished exactly once with the program's exit code, or with -1 when it crashed or failed
// to start. After that the process object deletes itself. Other errors are followed by the
// finished signal, which reports them itself, so the error handler only deals with a failed start,
// where no finished signal comes.
void runXdgEmail(const QString& program, const QStringList& arguments,
                 std::function<void(int)> finished) {
    // Owned by the application, so closing the panel never kills the mail program's start.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process,
                     [process, finished](int code, QProcess::ExitStatus status) {
                         finished(status == QProcess::NormalExit ? code : -1);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finished](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         finished(-1);
                         process->deleteLater();
                     });
    process->start(program, arguments);
}

}  // namespace

VXLinksViewController::VXLinksViewController(Collaborators collaborators, QObject* parent)
    : VXViewController(parent), m_c(std::move(collaborators)) {
    initInfoResources();
}

// An empty version is shown as "unknown", never as a blank.
QString VXLinksViewController::noticeText(int year, const QString& version) {
    return QStringLiteral("Korvane \u00B7 drum backing tracks \u00B7 \u00A9 %1 \u00B7 Version %2")
        .arg(year)
        .arg(version.isEmpty() ? QStringLiteral("unknown") : version);
}

// Text and image buttons are children of the panel and never take keyboard focus. Focus therefore
// stays on the root, which the Esc and G shortcuts need.
VXButton* VXLinksViewController::textButton(const QString& title) {
    auto* button = new VXButton(m_panel);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    button->setBackgroundImage(VXButton::State::Selected, QStringLiteral("ButtonOn"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(30, 18));
    button->setTitleColor(VXStagePalette::textDim());
    button->sizeToFit();
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

VXButton* VXLinksViewController::imageButton(const QString& image) {
    auto* button = new VXButton(m_panel);
    button->setImage(VXButton::State::Normal, image);
    button->sizeToFit();
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Example: a gear button 300 wide, an icon 30 wide, a gap of 8 and a title 150 wide give left =
// (300 − 30 − 8 − 150) / 2 = 56. The icon starts at 56 and the title at 94, both centred
// vertically. Icon and title ignore input, so a tap on them reaches the button.
void VXLinksViewController::makeGearButton() {
    // As wide as both columns: the port icon and the title centred together on it.
    auto* gear = new VXButton(m_panel);
    gear->setBackgroundImage(VXButton::State::Normal, QStringLiteral("WideButtonOff"));
    gear->setBackgroundImage(VXButton::State::Selected, QStringLiteral("WideButtonOn"));
    gear->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("WideButtonOn"));
    gear->sizeToFit();
    gear->setFocusPolicy(Qt::NoFocus);
    gear->setHelp(tr("MIDI clock, JACK transport and foot switch"), QStringLiteral("G"));
    auto* icon = new VXImageView(QStringLiteral("MidiPortIcon"), gear);
    icon->sizeToFit();
    icon->setUserInteractionEnabled(false);
    auto* title = new VXLabel(gear);
    title->setObjectName(QStringLiteral("gearTitle"));
    title->setText(QStringLiteral("Play with Other Gear"));
    title->setFont(VXFonts::dinCondBold(30, 18));
    title->setTextColor(VXStagePalette::textDim());
    title->sizeToFit();
    title->setUserInteractionEnabled(false);
    const double gap = 8 * LayoutEngine::deviceScale();
    const double left = (gear->width() - icon->width() - gap - title->width()) / 2;
    icon->setOrigin(QPointF(left, (gear->height() - icon->height()) / 2));
    title->setOrigin(QPointF(left + icon->width() + gap, (gear->height() - title->height()) / 2));
    m_buttons[QStringLiteral("gear")] = gear;
    connect(gear, &VXButton::tapped, this, &VXLinksViewController::gearButtonPressed);
}

VXView* VXLinksViewController::loadView() {
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXLinksView"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    m_root->setBackgroundColor(VXStagePalette::dimmer());
    // The root must be able to hold focus, because both shortcuts below only fire when focus is
    // inside it. viewDidAppear puts focus there.
    m_root->setFocusPolicy(Qt::StrongFocus);
    // The dimmed screen takes every touch, so nothing behind the panel reacts.
    m_root->addGesture(VXGestureKind::Tap, [](VXGestureRecognizer&, const VXGesture&) {});

    m_panel = new VXImageView(QStringLiteral("PopoverContentBackground.png"), m_root);
    static_cast<VXImageView*>(m_panel)->sizeToFit();
    m_panel->setUserInteractionEnabled(true);

    m_titleLabel = new VXLabel(m_panel);
    m_titleLabel->setText(QStringLiteral("KORVANE"));
    m_titleLabel->setFont(VXFonts::dinCondBold(30, 18));
    m_titleLabel->setTextColor(VXStagePalette::accent());
    m_titleLabel->sizeToFit();

    struct Text {
        const char* name;
        const char* title;
        void (VXLinksViewController::*action)();
    };
    const Text texts[] = {
        {"website", "Website", &VXLinksViewController::websiteButtonPressed},
        {"rate", "Rate", &VXLinksViewController::rateButtonPressed},
        {"join", "Join", &VXLinksViewController::joinButtonPressed},
        {"contactUs", "Contact Us", &VXLinksViewController::contactUsButtonPressed},
        {"about", "About", &VXLinksViewController::aboutButtonPressed},
        {"onlineHelp", "Online Help", &VXLinksViewController::onlineHelpButtonPressed},
        {"newReleases", "New Releases", &VXLinksViewController::newReleasesButtonPressed},
    };
    // Each text button is stored under its name and wired to its own handler.
    for (const Text& t : texts) {
        VXButton* b = textButton(QString::fromUtf8(t.title));
        m_buttons[QString::fromLatin1(t.name)] = b;
        connect(b, &VXButton::tapped, this, t.action);
    }
    VXButton* loops = textButton(QString());
    loops->setImage(VXButton::State::Normal, QStringLiteral("LoopsIcon"));
    loops->setHelp(tr("Loops from the makers of the content"));
    m_buttons[QStringLiteral("loops")] = loops;
    connect(loops, &VXButton::tapped, this, &VXLinksViewController::loopsButtonPressed);
    VXButton* facebook = imageButton(QStringLiteral("FacebookButton.png"));
    facebook->setHelp(tr("Korvane on Facebook"));
    m_buttons[QStringLiteral("facebook")] = facebook;
    connect(facebook, &VXButton::tapped, this, &VXLinksViewController::facebookButtonPressed);
    makeGearButton();
    VXButton* twitter = imageButton(QStringLiteral("TwitterButton.png"));
    twitter->setHelp(tr("Korvane on Twitter"));
    m_buttons[QStringLiteral("twitter")] = twitter;
    connect(twitter, &VXButton::tapped, this, &VXLinksViewController::twitterButtonPressed);

    // Close is a child of the root rather than the panel, even though layout puts it inside the
    // panel's corner. The About fade also leaves it alone, so it stays usable in every state.
    auto* close = new VXButton(m_root);
    close->setImage(VXButton::State::Normal, QStringLiteral("CloseIcon.png"));
    close->sizeToFit();
    close->setHelp(tr("Close"), QStringLiteral("Esc"));
    close->setFocusPolicy(Qt::NoFocus);
    m_buttons[QStringLiteral("close")] = close;
    connect(close, &VXButton::tapped, this, &VXLinksViewController::closeButtonPressed);

    m_noticeLabel = new VXLabel(m_panel);
    m_noticeLabel->setFont(VXFonts::dinCondBold(20, 12));
    m_noticeLabel->setTextColor(VXStagePalette::textDim());
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    // The build's version macro is used when the application sets no version.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral(KORVANE_VERSION);
    m_noticeLabel->setText(noticeText(QDate::currentDate().year(), version));

    // The About text: hidden until chosen; links in it open in the browser.
    m_aboutHost = new VXView(m_panel);
    m_aboutHost->setAlpha(0.0);
    m_aboutHost->hide();
    m_legalNotices = new QTextBrowser(m_aboutHost);
    m_legalNotices->setObjectName(QStringLiteral("legalNotices"));
    // Links are handed to aboutLinkClicked instead of being followed inside the text.
    m_legalNotices->setOpenLinks(false);
    m_legalNotices->setFrameShape(QFrame::NoFrame);
    m_legalNotices->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    m_legalNotices->setStyleSheet(QStringLiteral(
        "QTextBrowser { background: transparent; color: #bebebe; }"
        "QScrollBar:vertical { background: transparent; width: 6px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,90); border-radius: 3px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0px; }"));
    m_legalNotices->viewport()->setAutoFillBackground(false);
    m_legalNotices->setHtml(AboutPage::load(m_c.resources, LayoutEngine::isTablet()));
    connect(m_legalNotices, &QTextBrowser::anchorClicked, this,
            &VXLinksViewController::aboutLinkClicked);

    // Links without an address are shown, but cannot be used; the loops icon loses its accent.
    for (const Link& link : kLinks) {
        // A link button with no address stays visible but is dimmed to 0.35, ignores taps and
        // explains the missing setting in its tooltip. Only the loops button also swaps its icon.
        VXButton* b = m_buttons.at(QString::fromLatin1(link.name));
        if (!InfoSettings::address(m_c.settings, link.key).isEmpty()) continue;
        if (b == loops) b->setImage(VXButton::State::Normal, QStringLiteral("LoopsIconOff"));
        b->setUserInteractionEnabled(false);
        b->setAlpha(0.35);
        b->setToolTip(tr("No address is set (setting %1)").arg(QString::fromLatin1(link.key)));
    }
    // Contact Us depends on the support mail setting rather than on a Link entry, so it gets its
    // own check.
    if (InfoSettings::supportMail(m_c.settings).isEmpty()) {
        VXButton* b = m_buttons.at(QStringLiteral("contactUs"));
        b->setUserInteractionEnabled(false);
        b->setAlpha(0.35);
        b->setToolTip(tr("No support address is set (setting %1)")
                          .arg(QString::fromLatin1(InfoSettings::kSupportEmailKey)));
    }

    // WidgetWithChildrenShortcut limits both keys to the time this view holds focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_root);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &VXLinksViewController::closeButtonPressed);
    auto* gear = new QShortcut(QKeySequence(Qt::Key_G), m_root);
    gear->setContext(Qt::WidgetWithChildrenShortcut);
    connect(gear, &QShortcut::activated, this, &VXLinksViewController::gearButtonPressed);

    layout();
    return m_root;
}

// u scales design units to the device. Example with u = 1, a panel 400 wide and buttons 160 wide:
// left = (400 − 320 − 16) / 2 = 32. The second column starts at 208, rows sit at y 52, 90, 128 and
// 166, the gear at 204, and the social row at 52 + 190 + 12 = 254. The website button's width is
// used for both columns.
void VXLinksViewController::layout() {
    const double u = LayoutEngine::deviceScale();
    const QSizeF screen = LayoutEngine::screenSize();
    // The artwork's panel, a row taller for the gear settings.
    const QSizeF art =
        VXImageCache::instance().sizeOfImageNamed(QStringLiteral("PopoverContentBackground"));
    m_panel->setFrame(QRectF(QPointF(), QSizeF(art.width(), art.height() + 38 * u)));
    m_panel->setCentre(QPointF(screen.width() / 2, screen.height() / 2));
    const QRectF panel = m_panel->frame();

    VXButton* close = m_buttons.at(QStringLiteral("close"));
    // Inside the panel's corner: out there it would lie over the screen's own buttons.
    close->setOrigin(QPointF(panel.right() - 8 * u - close->width(), panel.top() + 8 * u));
    m_titleLabel->setOrigin(QPointF(22 * u, 14 * u));

    // Two columns of four, the gear settings across both, the social pages, then the notice.
    const char* columns[2][4] = {{"website", "rate", "join", "contactUs"},
                                 {"about", "onlineHelp", "newReleases", "loops"}};
    const double buttonWidth = m_buttons.at(QStringLiteral("website"))->width();
    const double gap = 16 * u;
    const double left = (panel.width() - 2 * buttonWidth - gap) / 2;
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 4; ++r) {
            VXButton* b = m_buttons.at(QString::fromLatin1(columns[c][r]));
            b->setOrigin(QPointF(left + c * (buttonWidth + gap), (52 + r * 38) * u));
        }
    }
    m_buttons.at(QStringLiteral("gear"))->setOrigin(QPointF(left, (52 + 4 * 38) * u));
    const double socialY = 52 * u + 5 * 38 * u + 12 * u;
    VXButton* facebook = m_buttons.at(QStringLiteral("facebook"));
    VXButton* twitter = m_buttons.at(QStringLiteral("twitter"));
    facebook->setOrigin(QPointF(panel.width() / 2 - 8 * u - facebook->width(), socialY));
    twitter->setOrigin(QPointF(panel.width() / 2 + 8 * u, socialY));
    // The notice is 22u tall, starts 34u above the panel bottom and has 12u margins on each side.
    // Its font shrinks to fit that width.
    m_noticeLabel->setFrame(
        QRectF(12 * u, panel.height() - 34 * u, panel.width() - 24 * u, 22 * u));
    m_noticeLabel->setAdjustsFontSizeToFit(true);

    // The About area spans from 44u below the panel top to 38u above its bottom, with 18u sides.
    // The text browser fills it.
    const QRectF about(18 * u, 44 * u, panel.width() - 36 * u, panel.height() - 82 * u);
    m_aboutHost->setFrame(about);
    m_legalNotices->setGeometry(QRect(QPoint(), about.size().toSize()));
}

void VXLinksViewController::viewDidAppear() {
    if (m_root) m_root->setFocus(Qt::OtherFocusReason);
}

// Returns null for a name that was never created, and for any name before loadView.
VXButton* VXLinksViewController::button(const QString& name) const {
    const auto found = m_buttons.find(name);
    return found == m_buttons.end() ? nullptr : found->second;
}

// The About button's selected state is the only record of the About view. It is false before the
// view is loaded.
bool VXLinksViewController::isShowingAbout() const {
    const auto found = m_buttons.find(QStringLiteral("about"));
    return found != m_buttons.end() && found->second->isSelected();
}

void VXLinksViewController::report(const QString& phrase) {
    if (m_c.analytics) m_c.analytics->event(phrase.toStdString());
}

// The address is read again on each press, so a setting changed while the panel is open is used.
// No event is logged for an empty address.
void VXLinksViewController::openLink(const char* key, const char* event) {
    const QUrl url = InfoSettings::address(m_c.settings, key);
    if (url.isEmpty()) return;  // its button is disabled; keys and taps do nothing
    report(QString::fromLatin1(event));
    InfoSettings::openAddress(m_c.openUrl, url);
}

void VXLinksViewController::websiteButtonPressed() {
    openLink(InfoSettings::kWebsiteAddressKey, "Website link loaded");
}
void VXLinksViewController::rateButtonPressed() {
    openLink(InfoSettings::kRateAddressKey, "Rate link loaded");
}
void VXLinksViewController::joinButtonPressed() {
    openLink(InfoSettings::kJoinAddressKey, "Join link tapped");
}
void VXLinksViewController::loopsButtonPressed() {
    openLink(InfoSettings::kLoopsAddressKey, "Loops link tapped");
}
void VXLinksViewController::onlineHelpButtonPressed() {
    openLink(InfoSettings::kOnlineHelpAddressKey, "Help link loaded");
}
void VXLinksViewController::newReleasesButtonPressed() {
    openLink(InfoSettings::kNewReleasesAddressKey, "New releases link loaded");
}
void VXLinksViewController::facebookButtonPressed() {
    openLink(InfoSettings::kFacebookAddressKey, "Facebook link loaded");
}
void VXLinksViewController::twitterButtonPressed() {
    openLink(InfoSettings::kTwitterAddressKey, "Twitter link loaded");
}

// An injected check overrides the lookup and shows no message here. Otherwise mail is possible
// only when xdg-email is found on the search path. If it is not, the user sees the notice and
// nothing is sent.
bool VXLinksViewController::canMail() {
    if (m_c.mailCheck) return m_c.mailCheck();
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) return true;
    VXNotificationView::showMessage(QString::fromLatin1(kMailUnavailable));
    return false;
}

void VXLinksViewController::contactUsButtonPressed() {
    const QUrl to = InfoSettings::supportMail(m_c.settings);
    if (to.isEmpty() || !canMail()) return;
    report(QStringLiteral("Contact us link loaded"));
    const QString subject =
        QStringLiteral("Korvane Enquiry (%1)").arg(QString::fromLatin1(kApplicationTitle));
    // Arguments as a list, never through a shell; the address goes as a mailto: address, so
    // it cannot be taken for an option.
    const QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                                to.toString(QUrl::FullyEncoded)};
    AnalyticsLog* analytics = m_c.analytics;
    // Captures only the log, not this, because the mail program may finish after the panel has
    // been closed.
    auto finished = [analytics](int code) {
        // The mail program cannot say what the user did with the message; a successful hand-over
        // leaves it as a draft there.
        const char* phrase = code == 0 ? "Saved support or tell a friend email"
                                       : "Failed to support or tell a friend email";
        if (analytics) analytics->event(phrase);
    };
    // The default runner is bound to a const reference, which extends the temporary's lifetime to
    // the end of this function.
    const MailRunner& run = m_c.runMailer ? m_c.runMailer : MailRunner(runXdgEmail);
    run(QStringLiteral("xdg-email"), arguments, finished);
}

void VXLinksViewController::aboutButtonPressed() {
    VXButton* about = m_buttons.at(QStringLiteral("about"));
    if (about->isSelected()) return;  // the About text stays until the panel closes
    about->setSelected(true);
    report(QStringLiteral("About content loaded"));
    // Fades and disables every named button except close, the About button included, so nothing
    // under the text can be tapped. Close remains the only way out.
    for (const auto& [name, b] : m_buttons) {
        if (name == QLatin1String("close")) continue;
        VXAnimator::fade(b, 0.0, kAboutFadeSeconds);
        b->setUserInteractionEnabled(false);
    }
    // The text view is a plain widget that cannot fade; it comes in as the buttons have gone.
    QPointer<VXView> host(m_aboutHost);
    QPointer<QTextBrowser> text(m_legalNotices);
    // With no properties given, the animation serves as a timer of the fade's length. The
    // QPointers make the completion do nothing if the host or text has been deleted before it
    // runs.
    VXAnimator::animate(m_aboutHost, kAboutFadeSeconds, QEasingCurve::Linear, {}, [host, text] {
        if (!host || !text) return;
        host->setAlpha(1.0);
        host->show();
        host->raise();
        text->setFocus(Qt::OtherFocusReason);
    });
}

// Only web and mail addresses leave the panel. Links with any other scheme do nothing.
void VXLinksViewController::aboutLinkClicked(const QUrl& url) {
    // The page itself never navigates; the address goes to the browser.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
        url.scheme() == QLatin1String("mailto")) {
        InfoSettings::openAddress(m_c.openUrl, url);
    }
}

void VXLinksViewController::gearButtonPressed() {
    // The G shortcut still fires while the About view is up, so it is checked here.
    if (isShowingAbout()) return;  // its button is hidden under the About text
    report(QStringLiteral("Gear settings opened"));
    if (m_delegate) m_delegate->linksViewControllerDidRequestGearSettings(*this);
}

void VXLinksViewController::closeButtonPressed() {
    // Without a delegate, closing does nothing, because dismissing the panel is the delegate's
    // job.
    if (m_delegate) m_delegate->didDismissLinksViewController(*this);
}

}  // namespace korvane
