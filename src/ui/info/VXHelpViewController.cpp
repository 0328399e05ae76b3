/*
 * Shows the shipped user guide in a rich-text browser under a header of title, page title and
 * three small buttons, or sends the user to a web address when the settings hold one for the
 * topic. GuideBrowser narrows wide pictures to the page, and guideStyle gives the pages their
 * tablet or phone text sizes. loadView builds the view and opens the topic's page. From then on
 * the browser's signals drive the controller: sourceChanged renames the header, backwardAvailable
 * enables Back, and anchorClicked routes each link to linkClicked, which either moves within the
 * guide or hands the address to the openUrl callback.
 */
#include "ui/info/VXHelpViewController.h"

#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"
#include "ui/info/InfoResources.h"
#include "ui/info/InfoSettings.h"
#include "ui/info/ScreenPresenter.h"

namespace korvane {
namespace {

// The guide's text browser: pictures never wider than the page, so one guide reads on a
// tablet and on a phone.
class GuideBrowser : public QTextBrowser {
  public:
    explicit GuideBrowser(QWidget* parent) : QTextBrowser(parent) {}

    // Qt asks this for every resource a page refers to. Non-image resources pass through
    // untouched. An image may arrive decoded or as raw bytes, so both forms are tried. If neither
    // yields a picture, the original data goes back and Qt handles it as it would have.
    QVariant loadResource(int type, const QUrl& name) override {
        QVariant data = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::ImageResource) return data;
        QImage image = data.value<QImage>();
        if (image.isNull() && data.canConvert<QByteArray>())
            image = QImage::fromData(data.toByteArray());
        if (image.isNull()) return data;
        // Screenshots take most of the page's width, never more; icons keep their size.
        const double page = viewport()->width() - 2 * document()->documentMargin();
        // Example: a viewport 800 wide with a margin of 12 gives a page of 776, so most is 605. A
        // 1000-wide screenshot is scaled down to 605, and a 400-wide one is kept as it is. A very
        // narrow viewport still allows 120, so small icons never shrink.
        const int most = std::max(120, static_cast<int>(page * 0.78));
        if (image.width() > most) image = image.scaledToWidth(most, Qt::SmoothTransformation);
        return image;
    }
};

// Font sizes in pixels, tablet first and phone second: %1 is the body, %2 the h1 headings and %3
// the h2 headings. The same values appear in the same order in the arg calls below.
QString guideStyle() {
    const bool tablet = LayoutEngine::isTablet();
    return QStringLiteral(
               "body { color: #d4d7dc; font-size: %1px; }"
               "h1 { font-family: 'DINCond-Bold'; color: #ffffff; font-size: %2px; }"
               "h2 { font-family: 'DINCond-Bold'; color: #ffa82e; font-size: %3px; }"
               "a { color: #ffc56b; }"
               "code, kbd { color: #ffffff; background-color: #2a313b; }"
               "td { padding: 4px; }"
               ".note { color: #9aa3ae; }")
        .arg(tablet ? 18 : 12)
        .arg(tablet ? 34 : 22)
        .arg(tablet ? 26 : 16);
}

}  // namespace

VXHelpViewController::VXHelpViewController(HelpTopic topic,
                                           std::function<void(const QUrl&)> openUrl,
                                           QObject* parent)
    : VXViewController(parent), m_topic(topic), m_openUrl(std::move(openUrl)) {
    initInfoResources();
}

// When an address is set, nothing is created and the caller gets null. Otherwise the viewer is
// parented to host, so it lives as long as host unless it is deleted earlier.
VXHelpViewController* VXHelpViewController::openHelp(HelpTopic topic, VXView* host,
                                                     const UserSettings* settings,
                                                     std::function<void(const QUrl&)> openUrl) {
    const QUrl web = InfoSettings::address(settings, HelpGuide::addressKeyFor(topic));
    if (!web.isEmpty()) {
        InfoSettings::openAddress(openUrl, web);
        return nullptr;
    }
    auto* help = new VXHelpViewController(topic, std::move(openUrl), host);
    ScreenPresenter::presentOver(host, help);
    return help;
}

// Lays everything out once, from the screen size and device scale, with u as the scale factor. The
// three buttons are placed from the right edge leftwards, each centred in the header band of
// height top. The page title fills the space between the "HELP" label and the Back button.
VXView* VXHelpViewController::loadView() {
    const double u = LayoutEngine::deviceScale();
    const QSizeF screen = LayoutEngine::screenSize();
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXHelpView"));
    m_root->setFrame(QRectF(QPointF(), screen));
    m_root->setBackgroundColor(VXStagePalette::background());
    auto* background = new VXImageView(QStringLiteral("Background.png"), m_root);
    background->setFit(VXImageView::Fit::AspectFill);
    background->setFrame(QRectF(QPointF(), screen));
    // Takes every touch, so nothing behind the guide reacts.
    m_root->addGesture(VXGestureKind::Tap, [](VXGestureRecognizer&, const VXGesture&) {});

    m_title = new VXLabel(m_root);
    m_title->setText(QStringLiteral("HELP"));
    m_title->setFont(VXFonts::dinCondBold(55, 30));
    m_title->sizeToFit();
    m_title->setOrigin(QPointF(14 * u, 2 * u));
    m_pageTitle = new VXLabel(m_root);
    m_pageTitle->setFont(VXFonts::dinCondBold(35, 20));
    m_pageTitle->setTextColor(VXStagePalette::textSecondary());

    const auto smallButton = [this](const QString& icon, const QString& help, const QString& key) {
        auto* b = new VXButton(m_root);
        b->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmall.png"));
        b->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonSmallOn.png"));
        b->setImage(VXButton::State::Normal, icon);
        b->sizeToFit();
        b->setHelp(help, key);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    // Close sits at the right edge, Contents 8u to its left and Back 8u to the left of Contents,
    // all centred at half the header height.
    m_close =
        smallButton(QStringLiteral("CloseIcon.png"), tr("Close the guide"), QStringLiteral("Esc"));
    m_close->setImageScale(0.75);
    m_contents =
        smallButton(QStringLiteral("HelpBookIcon.png"), tr("Contents"), QStringLiteral("Home"));
    m_back =
        smallButton(QStringLiteral("HelpBackIcon.png"), tr("Back"), QStringLiteral("Alt+Left"));
    connect(m_close, &VXButton::tapped, this, &VXHelpViewController::closeButtonPressed);
    connect(m_contents, &VXButton::tapped, this, &VXHelpViewController::contentsButtonPressed);
    connect(m_back, &VXButton::tapped, this, &VXHelpViewController::backButtonPressed);

    const double top =
        LayoutEngine::convertWithDimension(LayoutEngine::isIpadXL() ? 85 : 65, LayoutBorder::Top);
    const double right = screen.width() - LayoutEngine::edgeInsetFor(LayoutBorder::Right) - 12 * u;
    m_close->setCentre(QPointF(right - m_close->width() / 2.0, top / 2));
    m_contents->setCentre(
        QPointF(m_close->frame().left() - 8 * u - m_contents->width() / 2.0, top / 2));
    m_back->setCentre(QPointF(m_contents->frame().left() - 8 * u - m_back->width() / 2.0, top / 2));
    // The page title runs from 10u past the title's right edge to 10u before Back's left edge,
    // hence the subtraction of 20u.
    m_pageTitle->setFrame(QRectF(m_title->frame().right() + 10 * u, m_title->frame().top(),
                                 m_back->frame().left() - m_title->frame().right() - 20 * u,
                                 m_title->frame().height()));
    m_pageTitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_pageTitle->setAdjustsFontSizeToFit(true);

    const double side = LayoutEngine::edgeInsetFor(LayoutBorder::Left) + 10 * u;
    m_sheet = new VXView(m_root);
    m_sheet->setBackgroundColor(VXStagePalette::panel());
    m_sheet->setCornerRadius(6 * u);
    // The sheet starts below the header and stops 8u above the screen bottom, inset by the left
    // edge inset plus 10u on both sides.
    m_sheet->setFrame(QRectF(side, top, screen.width() - 2 * side, screen.height() - top - 8 * u));
    m_browser = new GuideBrowser(m_sheet);
    m_browser->setObjectName(QStringLiteral("guide"));
    m_browser->setAccessibleName(tr("User guide"));
    m_browser->verticalScrollBar()->setAccessibleName(tr("Scroll the guide"));
    // Without this the browser would follow links itself. With it off, every click arrives at
    // linkClicked, which decides between moving within the guide and opening the address outside.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setStyleSheet(QStringLiteral(
        "QTextBrowser { background: transparent; color: #d4d7dc; }"
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,80); border-radius: 4px;"
        " min-height: 30px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0px; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    m_browser->viewport()->setAutoFillBackground(false);
    const double pad = 8 * u;
    m_browser->setGeometry(
        QRectF(pad, pad / 2, m_sheet->width() - 1.5 * pad, m_sheet->height() - pad).toRect());
    m_browser->document()->setDefaultStyleSheet(guideStyle());
    m_browser->document()->setDocumentMargin(6 * u);
    m_browser->setFont(VXFonts::dinCondBold(18, 12));
    connect(m_browser, &QTextBrowser::anchorClicked, this, &VXHelpViewController::linkClicked);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &VXHelpViewController::pageChanged);
    // Back fades to 0.35 and ignores taps whenever the browser has no earlier page. The two lines
    // after this set that state up front, because a fresh viewer has no history yet.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, [this](bool available) {
        m_back->setAlpha(available ? 1.0 : 0.35);
        m_back->setUserInteractionEnabled(available);
    });
    m_back->setAlpha(0.35);
    m_back->setUserInteractionEnabled(false);

    const struct {
        QKeySequence key;
        void (VXHelpViewController::*action)();
    } keys[] = {
        {QKeySequence(Qt::Key_Escape), &VXHelpViewController::closeButtonPressed},
        {QKeySequence(Qt::ALT | Qt::Key_Left), &VXHelpViewController::backButtonPressed},
        {QKeySequence(Qt::Key_Backspace), &VXHelpViewController::backButtonPressed},
        {QKeySequence(Qt::ALT | Qt::Key_Home), &VXHelpViewController::contentsButtonPressed},
    };
    // Each shortcut belongs to m_root, so it is deleted along with the view.
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.key, m_root);
        // The whole window's while the guide is up (the screen below gave its keys away): in the
        // scaled stage the window, not the guide's text, holds the application's focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, k.action);
    }

    // setSource emits sourceChanged, which updates the title through pageChanged. setHtml emits no
    // such signal, so pageChanged is called by hand to take the fallback page's h1.
    if (HelpGuide::isAvailable()) {
        m_browser->setSource(QUrl(HelpGuide::pageFor(m_topic)));
    } else {
        m_browser->setHtml(
            QStringLiteral("<h1>Help</h1><p>The user guide is not part of this "
                           "build of Korvane.</p>"));
        pageChanged();
    }
    return m_root;
}

void VXHelpViewController::viewDidAppear() {
    if (m_browser) m_browser->setFocus(Qt::OtherFocusReason);
}

// Both accessors return empty values before loadView has run.
QUrl VXHelpViewController::source() const { return m_browser ? m_browser->source() : QUrl(); }

QString VXHelpViewController::pageTitle() const {
    return m_pageTitle ? m_pageTitle->text() : QString();
}

// Any other name returns null.
VXButton* VXHelpViewController::button(const QString& name) const {
    if (name == QLatin1String("contents")) return m_contents;
    if (name == QLatin1String("back")) return m_back;
    if (name == QLatin1String("close")) return m_close;
    return nullptr;
}

// Uses the document's own title, upper-cased. A page without a title leaves the header label
// empty.
void VXHelpViewController::pageChanged() {
    QString title = m_browser->documentTitle();
    m_pageTitle->setText(title.toUpper());
}

// Relative links are resolved against the current page first. Example: on qrc:/guide/a.html,
// "#tempo" becomes qrc:/guide/a.html#tempo, which is the same page with a fragment, so the browser
// scrolls to it. "b.html" becomes qrc:/guide/b.html and opens only if ":/guide/b.html" exists
// among the resources. Otherwise nothing happens. Only web and mail links leave the guide; other
// schemes are ignored.
void VXHelpViewController::linkClicked(const QUrl& url) {
    const QUrl target = m_browser->source().resolved(url);
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("qrc") || scheme.isEmpty()) {
        if (target.hasFragment() && target.adjusted(QUrl::RemoveFragment) ==
                                        m_browser->source().adjusted(QUrl::RemoveFragment)) {
            m_browser->scrollToAnchor(target.fragment());
        } else if (QFile::exists(QLatin1Char(':') + target.path())) {
            m_browser->setSource(target);
        }
        return;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        InfoSettings::openAddress(m_openUrl, target);
    }
}

// Does nothing when the build has no guide, which leaves the fallback page in place.
void VXHelpViewController::contentsButtonPressed() {
    if (HelpGuide::isAvailable())
        m_browser->setSource(QUrl(HelpGuide::pageFor(HelpTopic::Contents)));
}

void VXHelpViewController::backButtonPressed() {
    // Checked here as well, because the Backspace and Alt+Left shortcuts reach this even while the
    // Back button is disabled.
    if (m_browser->isBackwardAvailable()) m_browser->backward();
}

void VXHelpViewController::closeButtonPressed() { ScreenPresenter::dismiss(this); }

}  // namespace korvane
