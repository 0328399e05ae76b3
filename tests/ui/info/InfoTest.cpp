/*
 * Qt Test suite for the editor's info screens: the links panel, biographies, notices and help
 * pages. Most tests build an EditorRig, which is the real core on a virtual-time loop under a
 * stage window. They drive widgets with synthetic mouse, touch or key events sent through the
 * window, then check what is visible, which URLs were handed out, what the mail hook received and
 * which analytics events were appended to the rig's jsonl file. The helpers in the anonymous
 * namespace find the controller that is currently shown by walking QObject children. Animations
 * run at zero duration, so one settle reaches the final layout.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <fstream>
#include <utility>

#include "GuideScenes.h"
#include "platform/UserSettings.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"
#include "ui/editor/TrackBuilderViewController.h"
#include "ui/info/HelpTopic.h"
#include "ui/info/InfoScrollView.h"
#include "ui/info/InfoSettings.h"
#include "ui/info/PictureView.h"
#include "ui/info/VXBiographyViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/info/VXLinksViewController.h"
#include "ui/info/WrappedTextView.h"
#include "ui/mixer/VXMixerViewController.h"
#include "ui/settings/VXGearSettingsView.h"
#include "ui/support/ScaledScreenshots.h"

// Registers DeviceIdiom with the meta-type system so that QTest::addColumn<DeviceIdiom> and QFETCH
// can carry the enum through the data-driven rows below.
Q_DECLARE_METATYPE(korvane::DeviceIdiom)

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Clicks through the window's QWindow rather than the widget itself, so the event is hit-tested
// the way a real click is. Anything lying over the widget's centre, such as a panel or a notice,
// receives the click instead, which several tests rely on.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// A single touch device is created on the first call and reused for the whole run, so repeated
// taps do not register new devices.
QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A finger's tap in the middle of `widget`.
void touch(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    // Press and release are two separate sequences: each QTouchEventSequence is committed when the
    // temporary is destroyed at the end of its statement, so the press is delivered before the
    // release is built.
    QTest::touchEvent(window, touchScreen()).press(0, at);
    QTest::touchEvent(window, touchScreen()).release(0, at);
}

// `local` is in the widget's own coordinates and is rounded to whole pixels by toPoint before
// being mapped into the window.
void clickAt(QWidget* widget, QPointF local) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, local.toPoint()));
}

// The analytics events logged so far, as "EVENT: …" names.
QStringList events(const EditorRig& rig) {
    // Reads the whole log on each call, so the list always reflects everything logged so far, in
    // file order. This lets tests compare exact sequences.
    QStringList names;
    std::ifstream file(rig.scratch / "analytics.jsonl");
    std::string line;
    while (std::getline(file, line)) {
        // Parsed without exceptions. A line that is not an object with a "name" is skipped instead
        // of failing the read.
        const Value entry = Value::parse(line, nullptr, false);
        if (entry.is_object() && entry.contains("name"))
            names << QString::fromStdString(entry["name"].get<std::string>());
    }
    return names;
}

// Returns the first controller of type T under the editor whose view is loaded and visible. A
// controller that was closed but not yet deleted is still a child, so the visibility test is what
// rules it out.
template <typename T>
T* shown(const EditorRig& rig) {
    // findChildren searches recursively, so a controller nested under another controller is found
    // as well.
    for (T* screen : rig.editor->findChildren<T*>()) {
        if (screen->isViewLoaded() && screen->view()->isVisible()) return screen;
    }
    return nullptr;
}

// Also requires the view to take input, so a help view that is still visible but no longer
// interactive is not returned. `under` lets tests search below the editor, the mixer or the
// builder.
VXHelpViewController* shownHelp(QObject* under) {
    for (auto* help : under->findChildren<VXHelpViewController*>()) {
        if (help->isViewLoaded() && help->view()->isVisible() &&
            help->view()->isUserInteractionEnabled())
            return help;
    }
    return nullptr;
}

// One row per link button: its object name on the panel, the settings key holding its address, and
// the analytics event a press must log.
struct LinkCase {
    const char* button;
    const char* key;
    const char* event;
};

// The array order is the click order in eachLinkOpensTheAddressInItsSetting, and the logged events
// are compared in this order. Every event string contains the lowercase word "link", which that
// test's filter depends on.
const LinkCase kLinkCases[] = {
    {"website", InfoSettings::kWebsiteAddressKey, "EVENT: Website link loaded"},
    {"rate", InfoSettings::kRateAddressKey, "EVENT: Rate link loaded"},
    {"join", InfoSettings::kJoinAddressKey, "EVENT: Join link tapped"},
    {"loops", InfoSettings::kLoopsAddressKey, "EVENT: Loops link tapped"},
    {"onlineHelp", InfoSettings::kOnlineHelpAddressKey, "EVENT: Help link loaded"},
    {"newReleases", InfoSettings::kNewReleasesAddressKey, "EVENT: New releases link loaded"},
    {"facebook", InfoSettings::kFacebookAddressKey, "EVENT: Facebook link loaded"},
    {"twitter", InfoSettings::kTwitterAddressKey, "EVENT: Twitter link loaded"},
};

// Records the last program and arguments given to runMailer and how many times it was called.
struct Mail {
    QString program;
    QStringList arguments;
    int calls = 0;
};

// A links panel on the rig's settings, with the two platform calls recorded.
struct LinksRig {
    // Held by reference: the panel's callbacks capture this LinksRig, so it must stay alive as
    // long as the panel can fire them, and the rig must outlive both.
    EditorRig& rig;
    QList<QUrl> opened;
    Mail mail;
    // Returned by mailCheck each time it is asked. Tests change it between clicks to switch the
    // mail program's availability.
    bool mailAvailable = true;
    VXLinksViewController* links = nullptr;

    explicit LinksRig(EditorRig& r) : rig(r) {
        // The panel gets the rig's settings and analytics, so addresses set on the rig beforehand
        // and events it logs are visible to the tests.
        links = new VXLinksViewController(
            {.settings = &rig.core->settings(),
             .analytics = &rig.core->analytics(),
             .resources = KORVANE_TEST_RESOURCES_DIR,
             .openUrl = [this](const QUrl& url) { opened << url; },
             .mailCheck = [this] { return mailAvailable; },
             .runMailer =
                 [this](const QString& program, const QStringList& arguments,
                        std::function<void(int)> finished) {
                     // The stub never starts a process. It records the call and reports exit code
                     // 0 at once, so whatever the panel does on completion happens before the
                     // click returns.
                     mail.program = program;
                     mail.arguments = arguments;
                     ++mail.calls;
                     finished(0);
                 }},
            rig.editor.get());
        // The view is moved onto the exposed stage so its buttons can be hit by window-level
        // clicks. viewDidAppear is called by hand because nothing presents the panel here.
        links->view()->setParent(rig.stage.get());
        links->view()->show();
        links->viewDidAppear();
    }
};

}  // namespace

// Each private slot is one test. A slot ending in _data supplies the rows its partner runs once
// each, with a fresh EditorRig per row.
class InfoTest : public QObject {
    Q_OBJECT
  private slots:
    // Zero duration makes every animation finish immediately, so settle sees final frames and
    // alphas.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // ---- links panel ----

    void eachLinkOpensTheAddressInItsSetting() {
        EditorRig rig;
        for (const LinkCase& c : kLinkCases) {
            // Each address ends in its button name, so the list of opened URLs shows exactly which
            // button opened which address.
            rig.core->settings().setText(c.key, std::string("https://example.org/") + c.button);
        }
        LinksRig panel(rig);
        for (const LinkCase& c : kLinkCases) {
            VXButton* button = panel.links->button(QString::fromLatin1(c.button));
            // The message names the failing button. A disabled button would swallow the click, so
            // it is checked before clicking.
            QVERIFY2(button && button->receivesTouches(), c.button);
            click(button);
        }
        QCOMPARE(panel.opened.size(), std::size(kLinkCases));
        QStringList expectedEvents;
        for (std::size_t i = 0; i < std::size(kLinkCases); ++i) {
            QCOMPARE(panel.opened[static_cast<int>(i)],
                     QUrl(QStringLiteral("https://example.org/") + kLinkCases[i].button));
            expectedEvents << QString::fromLatin1(kLinkCases[i].event);
        }
        QStringList logged = events(rig);
        // Keeps only link events, so other events logged while loading the demo or the panel
        // cannot disturb the ordered comparison.
        logged.removeIf([](const QString& e) { return !e.contains(QLatin1String("link")); });
        QCOMPARE(logged, expectedEvents);
    }

    void anUnsetAddressDisablesItsButton() {
        EditorRig rig;
        rig.core->settings().setText(InfoSettings::kWebsiteAddressKey, "https://example.org/");
        // An address made only of spaces must count as unset. The loop below expects the twitter
        // button to be disabled just like the never-set ones.
        rig.core->settings().setText(InfoSettings::kTwitterAddressKey, "   ");
        LinksRig panel(rig);
        for (const LinkCase& c : kLinkCases) {
            // Website is the only key with a real address in this test, so it alone should take
            // touches.
            const bool set = QByteArray(c.button) == "website";
            QCOMPARE(panel.links->button(QString::fromLatin1(c.button))->receivesTouches(), set);
        }
        // No support e-mail is set, so contact is disabled as well.
        QVERIFY(!panel.links->button(QStringLiteral("contactUs"))->receivesTouches());
        // Even a key or a direct call does nothing without an address.
        panel.links->twitterButtonPressed();
        // The direct calls bypass the disabled buttons, so these checks show that the handlers
        // themselves refuse without an address.
        panel.links->contactUsButtonPressed();
        QVERIFY(panel.opened.isEmpty());
        QCOMPARE(panel.mail.calls, 0);
        // The one enabled button still works, and the count of 1 shows that nothing was queued by
        // the refused calls.
        click(panel.links->button(QStringLiteral("website")));
        QCOMPARE(panel.opened.size(), 1);
    }

    // An unset link's icon greys as the titles do: its accent gone, darker than when it is set.
    void anUnsetLoopsLinkLosesItsAccent() {
        EditorRig rig;
        // Returns the largest chroma (highest channel minus lowest) and the largest channel over
        // all pixels. For example, a pure red pixel gives chroma 255, while any grey gives 0.
        const auto look = [](QWidget* button) {
            // As seen on the dark panel: over black, so faint edge pixels stay faint.
            const QPixmap grab = button->grab();
            QImage image(grab.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            // Drawing over black turns transparent pixels black and scales semi-transparent edges
            // down, so only the icon's visible colour counts.
            QPainter(&image).drawPixmap(0, 0, grab);
            int chroma = 0;
            int brightest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const int high = std::max({c.red(), c.green(), c.blue()});
                    chroma = std::max(chroma, high - std::min({c.red(), c.green(), c.blue()}));
                    brightest = std::max(brightest, high);
                }
            }
            return std::pair{chroma, brightest};
        };
        // This panel is built while the loops address is unset.
        LinksRig unset(rig);
        const auto [greyChroma, greyBrightest] = look(unset.links->button(QStringLiteral("loops")));
        rig.core->settings().setText(InfoSettings::kLoopsAddressKey, "https://example.org/loops");
        // A second panel is built after the address is set, so each grab shows one state only.
        // Both panels stay alive until the test ends.
        LinksRig set(rig);
        const auto [litChroma, litBrightest] = look(set.links->button(QStringLiteral("loops")));
        // Thresholds: below 40 reads as grey and above 100 as clearly accented. The lit icon must
        // also be brighter.
        QVERIFY2(greyChroma < 40, qPrintable(QString::number(greyChroma)));
        QVERIFY2(litChroma > 100, qPrintable(QString::number(litChroma)));
        QVERIFY(greyBrightest < litBrightest);
    }

    void theEditorsJoinButtonIsGreyWithoutAnAddress() {
        EditorRig rig;
        VXButton* join = rig.editor->button(QStringLiteral("join"));
        // With no join address the editor shows the button dimmed (alpha below 1) and takes no
        // touches.
        QVERIFY(join->alpha() < 1.0);
        QVERIFY(!join->receivesTouches());
        // Still grey after the controls fade out for edit mode and back.
        for (int i = 0; i < 2; ++i) {
            click(rig.editor->button(QStringLiteral("keyboard")));
            test::settle(rig);
        }
        QVERIFY(!rig.editor->isEditMode());
        // Strictly between 0 and 1: it came back from the edit-mode fade but returned to its
        // dimmed alpha, not to full.
        QVERIFY(join->alpha() > 0.0 && join->alpha() < 1.0);
        QVERIFY(!join->receivesTouches());
        // With an address it is lit and opens it.
        rig.core->settings().setText(InfoSettings::kJoinAddressKey, "https://example.org/join");
        QList<QUrl> opened;
        // A second editor built after the key is set, with openUrl capturing the local list,
        // checks the lit state from construction. It lives on the stack and is destroyed before
        // the rig.
        VXTrackEditorViewController lit({.service = rig.core->service(),
                                         .engine = rig.core->engine(),
                                         .loop = rig.loop,
                                         .notifications = rig.core->notifications(),
                                         .settings = &rig.core->settings(),
                                         .openUrl = [&opened](const QUrl& url) { opened << url; }});
        // Reparented onto the stage so the window-level click below can reach its button.
        lit.view()->setParent(rig.stage.get());
        lit.view()->show();
        VXButton* litJoin = lit.button(QStringLiteral("join"));
        QCOMPARE(litJoin->alpha(), 1.0);
        QVERIFY(litJoin->receivesTouches());
        click(litJoin);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/join"))});
    }

    void contactUsComposesThroughTheMailHelper() {
        EditorRig rig;
        rig.core->settings().setText(InfoSettings::kSupportEmailKey, "help@example.org");
        LinksRig panel(rig);
        // Without a mail program the press must neither run the mailer nor log the contact event.
        panel.mailAvailable = false;
        click(panel.links->button(QStringLiteral("contactUs")));
        QCOMPARE(panel.mail.calls, 0);
        QVERIFY(!events(rig).contains(QStringLiteral("EVENT: Contact us link loaded")));

        panel.mailAvailable = true;
        click(panel.links->button(QStringLiteral("contactUs")));
        QCOMPARE(panel.mail.calls, 1);
        QCOMPARE(panel.mail.program, QStringLiteral("xdg-email"));
        // The exact argument list handed to xdg-email: UTF-8 mode, a subject, then the mailto
        // address built from the setting.
        QCOMPARE(panel.mail.arguments,
                 (QStringList{"--utf8", "--subject", "Korvane Enquiry (Korvane - Drums Vol. 1)",
                              "mailto:help@example.org"}));
        const QStringList logged = events(rig);
        QVERIFY(logged.contains(QStringLiteral("EVENT: Contact us link loaded")));
        // This second event appears after the stub reports completion, which happens synchronously
        // within the click.
        QVERIFY(logged.contains(QStringLiteral("EVENT: Saved support or tell a friend email")));
    }

    void aSupportAddressThatIsNoMailboxIsNotUsed_data() {
        // An empty `mailto` column means the address must be rejected. supportMail then gives a
        // URL whose string form is empty.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mailto");
        QTest::newRow("plain") << "help@example.org"
                               << "mailto:help@example.org";
        // An address already in mailto form is kept as it is, not prefixed again.
        QTest::newRow("given as mailto") << "mailto:a.b@example.org"
                                         << "mailto:a.b@example.org";
        // Rejected rows: a leading "--", a comma joining two mailboxes, an embedded space, and an
        // empty value.
        QTest::newRow("option-like") << "--help@example.org"
                                     << "";
        QTest::newRow("two mailboxes") << "a@example.org,b@example.org"
                                       << "";
        QTest::newRow("with a space") << "a @example.org"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void aSupportAddressThatIsNoMailboxIsNotUsed() {
        QFETCH(QString, address);
        QFETCH(QString, mailto);
        // Needs no editor: a bare UserSettings in its own scratch folder, read through the static
        // supportMail.
        ScratchFolder scratch;
        UserSettings settings(scratch.path());
        settings.setText(InfoSettings::kSupportEmailKey, address.toStdString());
        QCOMPARE(InfoSettings::supportMail(&settings).toString(), mailto);
    }

    void aboutShowsTheTextAndItsLinksOpenOutside() {
        EditorRig rig;
        rig.core->settings().setText(InfoSettings::kWebsiteAddressKey, "https://example.org/");
        LinksRig panel(rig);
        QTextBrowser* about = panel.links->legalNotices();
        // The legal text is loaded but hidden until the about button is pressed.
        QVERIFY(!about->isVisibleTo(panel.links->view()));
        QVERIFY(about->toPlainText().contains(QStringLiteral("Korvane")));
        click(panel.links->button(QStringLiteral("about")));
        // The loop is run in case the switch to the about view is queued on it.
        rig.loop.runUntilIdle();
        QVERIFY(panel.links->isShowingAbout());
        QVERIFY(about->isVisibleTo(panel.links->view()));
        // Only the text and the close button remain usable.
        for (const LinkCase& c : kLinkCases)
            QVERIFY(!panel.links->button(QString::fromLatin1(c.button))->receivesTouches());
        QVERIFY(!panel.links->button(QStringLiteral("about"))->receivesTouches());
        QVERIFY(panel.links->button(QStringLiteral("close"))->receivesTouches());
        // Exactly one event: showing the text logs it once, not once per layout or redraw.
        QCOMPARE(events(rig).count(QStringLiteral("EVENT: About content loaded")), 1);

        // The anchor signal is emitted directly. The URL must go to openUrl while the browser
        // keeps its HTML and stays visible, so it does not navigate in place.
        const QString before = about->toHtml();
        emit about->anchorClicked(QUrl(QStringLiteral("https://www.ffmpeg.org/")));
        QCOMPARE(panel.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.ffmpeg.org/"))});
        QCOMPARE(about->toHtml(), before);
        QVERIFY(about->isVisibleTo(panel.links->view()));
    }

    void theMoreEntryOpensAndClosesThePanel_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("name");
        // Each row gives the idiom and the base name of the screenshots saved for it.
        QTest::newRow("tablet") << DeviceIdiom::Tablet << "links-tablet";
        QTest::newRow("phone") << DeviceIdiom::Phone << "links-phone";
    }
    void theMoreEntryOpensAndClosesThePanel() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, name);
        EditorRig rig(idiom);
        rig.core->settings().setText(InfoSettings::kWebsiteAddressKey, "https://example.org/");
        rig.core->settings().setText(InfoSettings::kSupportEmailKey, "help@example.org");
        test::openNamedDemo(rig);
        click(rig.editor->button(QStringLiteral("action")));
        // Entry 4 of the action menu is taken to open the links panel, so this index must follow
        // any change to the menu's order.
        click(rig.editor->menuView()->button(4));
        test::settle(rig);
        VXLinksViewController* links = shown<VXLinksViewController>(rig);
        QVERIFY(links);
        // The editor under the panel takes no touches.
        QVERIFY(!rig.editor->button(QStringLiteral("play"))->receivesTouches());
        // The close button lies on the panel, not half over the screen's own buttons beside it.
        const auto frameOn = [&rig](const QWidget* w) {
            return QRectF(w->mapTo(rig.stage.get(), QPointF()), QSizeF(w->size()));
        };
        const QRectF close = frameOn(links->button(QStringLiteral("close")));
        // The notice label's parent stands for the panel's own area. The close button must lie
        // entirely inside it.
        QVERIFY(frameOn(links->noticeLabel()->parentWidget()).contains(close));
        saveScreenshot(*rig.stage, name);
        test::saveScaledScreenshots(*rig.stage, name);
        // Called directly instead of clicked, so the about screenshot does not depend on the about
        // button's position.
        links->aboutButtonPressed();
        test::settle(rig);
        saveScreenshot(*rig.stage, name + QStringLiteral("-about"));
        click(links->button(QStringLiteral("close")));
        test::settle(rig);
        // Flushes pending deleteLater calls, so the closed panel is deleted before the checks that
        // nothing is shown and the editor takes touches again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown<VXLinksViewController>(rig));
        QVERIFY(rig.editor->button(QStringLiteral("play"))->receivesTouches());
    }

    // Every way to the gear settings from the links panel ends on the panel the G key opens,
    // with the links panel gone; its button fits beside the links at both sizes.
    void theGearEntryOpensTheGearSettings_data() {
        // Six rows: tablet and phone, each opened by touch, by mouse and by the G key. Row names
        // look like "tablet touch".
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("how");
        for (const auto& [idiom, name] :
             {std::pair{DeviceIdiom::Tablet, "tablet"}, std::pair{DeviceIdiom::Phone, "phone"}}) {
            for (const char* how : {"touch", "mouse", "key"}) {
                QTest::newRow(QStringLiteral("%1 %2").arg(name, how).toUtf8())
                    << idiom << QString::fromLatin1(how);
            }
        }
    }
    void theGearEntryOpensTheGearSettings() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, how);
        EditorRig rig(idiom);
        test::openNamedDemo(rig);
        click(rig.editor->button(QStringLiteral("action")));
        click(rig.editor->menuView()->button(4));
        test::settle(rig);
        VXLinksViewController* links = shown<VXLinksViewController>(rig);
        QVERIFY(links);
        VXButton* gear = links->button(QStringLiteral("gear"));
        QVERIFY(gear && gear->receivesTouches());
        // Inside the panel, clear of every other button and of the notice.
        const QRectF panel(QPointF(), QSizeF(gear->parentWidget()->size()));
        QVERIFY(panel.contains(gear->frame()));
        for (const char* other : {"website", "rate", "join", "contactUs", "about", "onlineHelp",
                                  "newReleases", "loops", "facebook", "twitter"}) {
            // The list covers every other button on the panel. An overlap would let one tap hit
            // two controls.
            QVERIFY2(!gear->frame().intersects(links->button(QLatin1String(other))->frame()),
                     other);
        }
        QVERIFY(!gear->frame().intersects(links->noticeLabel()->frame()));
        const auto* title = gear->findChild<VXLabel*>(QStringLiteral("gearTitle"));
        QVERIFY(title && QRectF(gear->rect()).contains(title->frame()));
        // Screenshots are taken only on the touch rows, so each idiom is saved once.
        if (how == QLatin1String("touch")) {
            saveScreenshot(*rig.stage, QStringLiteral("links-gear-%1")
                                           .arg(idiom == DeviceIdiom::Tablet ? "tablet" : "phone"));
            touch(gear);
        } else if (how == QLatin1String("mouse")) {
            click(gear);
        } else {
            // Key events only reach an active window, so activation is waited for before G is
            // sent.
            QWidget* window = rig.stage->window();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window->windowHandle(), Qt::Key_G);
        }
        test::settle(rig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The gear settings must be visible on the editor's view, with the links panel gone and
        // keyboard focus on the settings.
        VXGearSettingsView* settings = VXGearSettingsView::visibleOn(rig.editor->view());
        QVERIFY(settings);
        QVERIFY(!shown<VXLinksViewController>(rig));
        // Focus matters because the Escape below is sent to the settings view itself.
        QVERIFY(settings->hasFocus());
        QVERIFY(events(rig).contains(QStringLiteral("EVENT: Gear settings opened")));
        if (how == QLatin1String("touch")) {
            saveScreenshot(*rig.stage, QStringLiteral("links-gear-%1-opened")
                                           .arg(idiom == DeviceIdiom::Tablet ? "tablet" : "phone"));
        }
        // Closing it leaves the editor as before the links panel.
        QTest::keyClick(settings, Qt::Key_Escape);
        test::settle(rig);
        // Polled rather than checked once, because closing may finish after the events already
        // processed.
        QTRY_VERIFY(!VXGearSettingsView::visibleOn(rig.editor->view()));
        QVERIFY(rig.editor->button(QStringLiteral("play"))->receivesTouches());
    }

    // ---- biographies ----

    void biographiesWithAndWithoutAPicture() {
        ScratchFolder scratch;
        {
            // Written inside its own scope, so the stream is flushed and closed before the
            // controller reads the file.
            std::ofstream plist(scratch / "Biography.plist");
            plist
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>\n"
                   "<dict><key>Name</key><string>With Picture</string><key>Content</key>"
                   "<string>First text.</string><key>Image</key><string>Face.png</string></dict>\n"
                   "<dict><key>Name</key><string>No Picture</string><key>Content</key>"
                   "<string>Second text.</string><key>Image</key><string>Missing.png</string>"
                   "</dict>\n</array></plist>\n";
        }
        // A 200×100 picture has a 2:1 ratio, so at the area's width its height should be half that
        // width.
        QImage face(200, 100, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        QVERIFY(face.save(QString::fromStdString((scratch / "Face.png").string())));

        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        VXView stage;
        stage.setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        VXBiographyViewController bio(scratch.path(), nullptr);
        bio.view()->setParent(&stage);
        stage.show();
        QCOMPARE(bio.entries().size(), std::size_t(2));
        QCOMPARE(bio.selectedIndex(), 0);
        // The spacing is 20 design units converted for the current idiom. It separates picture,
        // text and the bottom of the scroll area.
        const double gap = LayoutEngine::convertWithDimension(20, LayoutBorder::None);
        const double width = bio.contentArea()->width();
        QVERIFY(bio.contentImage());
        // Frames are whole points; the picture keeps its proportions at the area's width.
        const QRectF picture = bio.contentImage()->frame();
        QCOMPARE(picture.topLeft(), QPointF(0, 0));
        QCOMPARE(picture.width(), width);
        // A tolerance of one point allows frames rounded to whole points. For example, a width of
        // 601 expects a height of 300.5, rounded either way.
        QVERIFY(qAbs(picture.height() - width / 2) <= 1.0);
        QCOMPARE(bio.contentText()->text(), QStringLiteral("First text."));
        // The text starts one gap below the picture. A 600-wide area puts it at 300 + gap.
        QVERIFY(qAbs(bio.contentText()->frame().top() - (width / 2 + gap)) <= 1.0);
        QVERIFY(qAbs(bio.contentArea()->contentHeight() -
                     (bio.contentText()->frame().bottom() + gap)) <= 1.0);

        // rowFrame and the list's frame share one coordinate space. Subtracting the list's
        // top-left gives a point local to the list for clickAt.
        clickAt(bio.nameList(), bio.rowFrame(1).center() - bio.nameList()->frame().topLeft());
        QCOMPARE(bio.selectedIndex(), 1);
        QVERIFY(!bio.contentImage());
        QCOMPARE(bio.contentText()->text(), QStringLiteral("Second text."));
        // With no picture, the text starts one gap from the top.
        QCOMPARE(bio.contentText()->frame().top(), gap);

        // The row already shown: nothing changes, the text does not scroll back.
        bio.contentArea()->setContentHeight(5000);
        bio.contentArea()->setOffset(300);
        // Selecting the row that is already shown must leave the scroll offset alone.
        bio.didSelectRow(1);
        QCOMPARE(bio.contentArea()->offset(), 300.0);
        // Keys choose rows too.
        QTest::keyClick(bio.view(), Qt::Key_Up);
        QCOMPARE(bio.selectedIndex(), 0);
        // Choosing a different row, here by the Up key, resets the scroll to the top.
        QCOMPARE(bio.contentArea()->offset(), 0.0);
    }

    void theBiographyButtonShowsTheMakers_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("name");
        QTest::newRow("tablet") << DeviceIdiom::Tablet << "biography-tablet";
        QTest::newRow("phone") << DeviceIdiom::Phone << "biography-phone";
    }
    void theBiographyButtonShowsTheMakers() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, name);
        EditorRig rig(idiom);
        click(rig.editor->button(QStringLiteral("bio")));
        test::settle(rig);
        VXBiographyViewController* bio = shown<VXBiographyViewController>(rig);
        QVERIFY(bio);
        QVERIFY(!bio->entries().empty());
        QVERIFY(bio->contentImage());  // the shipped first entry has a picture
        // Opening the screen logs this event once the biographies are read.
        QVERIFY(events(rig).contains(QStringLiteral("EVENT: Biographies Loaded")));
        saveScreenshot(*rig.stage, name);
        click(bio->backButton());
        test::settle(rig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown<VXBiographyViewController>(rig));
        QVERIFY(rig.editor->button(QStringLiteral("play"))->receivesTouches());
    }

    // ---- notices ----

    // A notice covers none of the editor's controls, in play or edit mode, at either size.
    void noticesCoverNoControlOfTheEditor_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::newRow("tablet") << DeviceIdiom::Tablet;
        QTest::newRow("phone") << DeviceIdiom::Phone;
    }
    void noticesCoverNoControlOfTheEditor() {
        QFETCH(DeviceIdiom, idiom);
        EditorRig rig(idiom);
        test::openNamedDemo(rig);
        QWidget* root = rig.editor->view();
        // A widget counts as shown only if it is visible under the root and no VXView between it
        // and the root is faded below 5% alpha. Controls faded out for the other mode are
        // therefore ignored.
        const auto shows = [root](const QWidget* w) {
            if (!w->isVisibleTo(root)) return false;
            for (; w && w != root; w = w->parentWidget()) {
                const auto* view = qobject_cast<const VXView*>(w);
                if (view && view->alpha() < 0.05) return false;
            }
            return true;
        };
        // Maps a frame into the editor root's coordinates, the same space as the notice bar.
        const auto frameOn = [root](const QWidget* w) {
            return QRectF(w->mapTo(root, QPointF()), QSizeF(w->size()));
        };
        // Play mode runs first, then the keyboard button switches to edit mode for the second
        // pass.
        for (const bool edit : {false, true}) {
            if (edit) {
                click(rig.editor->button(QStringLiteral("keyboard")));
                test::settle(rig);
                QVERIFY(rig.editor->isEditMode());
            }
            VXNotificationView::showMessage(QStringLiteral("Your track has been saved."));
            test::settle(rig);
            VXNotificationView* bar = VXNotificationView::instance();
            // The bar must sit on the editor's root view, so its frame is comparable with the
            // controls.
            QCOMPARE(bar->parentWidget(), root);
            const QRectF notice = frameOn(bar);
            QVERIFY(QRectF(root->rect()).contains(notice));
            // Ensures the check really covers live controls in each mode: play is shown in play
            // mode and the builder button in edit mode.
            QVERIFY(shows(rig.editor->button(QString::fromLatin1(edit ? "trackBuilder" : "play"))));
            for (const VXButton* button : root->findChildren<VXButton*>()) {
                if (!shows(button)) continue;
                // The button's tooltip identifies which control the notice covered.
                QVERIFY2(!frameOn(button).intersects(notice),
                         qPrintable(button->toolTip() + (edit ? " (edit mode)" : "")));
            }
            // Two non-button areas that must also stay clear, checked only while they are shown.
            for (const char* area : {"timelineHost", "keySelectorHost"}) {
                const auto* view = root->findChild<VXView*>(QString::fromLatin1(area));
                QVERIFY(view);
                if (shows(view)) QVERIFY2(!frameOn(view).intersects(notice), area);
            }
            const QString name = QStringLiteral("notice-%1-%2")
                                     .arg(idiom == DeviceIdiom::Tablet ? "tablet" : "phone")
                                     .arg(edit ? "edit" : "play");
            saveScreenshot(*rig.stage, name);
            test::saveScaledScreenshots(*rig.stage, name);
            // Five virtual seconds take the bar past its fade, so the second pass shows a new
            // notice.
            rig.loop.advance(5.0);  // the bar fades out
            test::settle(rig);
        }
    }

    // ---- help ----

    void everyHelpButtonLandsOnItsPage() {
        EditorRig rig;
        test::openNamedDemo(rig);
        struct Case {
            const char* button;
            bool editMode;
            const char* page;
        };
        // The play help is checked outside edit mode and the edit help inside it. The keyboard
        // button is tapped only when the mode differs.
        for (const Case& c : {Case{"contentHelp", false, "qrc:/guide/play.html"},
                              Case{"editHelp", true, "qrc:/guide/edit.html"}}) {
            if (rig.editor->isEditMode() != c.editMode) click(rig.editor->button("keyboard"));
            test::settle(rig);
            click(rig.editor->button(QString::fromLatin1(c.button)));
            test::settle(rig);
            VXHelpViewController* help = shownHelp(rig.editor->view());
            QVERIFY2(help, c.button);
            QCOMPARE(help->source(), QUrl(QString::fromLatin1(c.page)));
            QVERIFY(!help->pageTitle().isEmpty());
            click(help->button(QStringLiteral("close")));
            test::settle(rig);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The mixer's help button and its key.
        click(rig.editor->button("keyboard"));  // back from edit mode
        test::settle(rig);
        click(rig.editor->button("mixer"));
        test::settle(rig);
        auto* mixer = rig.editor->view()->findChild<VXMixerViewController*>();
        QVERIFY(mixer);
        QWidget* window = mixer->view()->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The mixer's help is opened once by its button and once by F1. F1 needs the active window
        // set up above.
        for (const bool byKey : {false, true}) {
            if (byKey) {
                QTest::keyClick(window->windowHandle(), Qt::Key_F1);
            } else {
                click(mixer->helpButton());
            }
            test::settle(rig);
            VXHelpViewController* help = shownHelp(mixer->view());
            QVERIFY2(help, byKey ? "mixer F1" : "mixer button");
            QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/mixer.html")));
            click(help->button(QStringLiteral("close")));
            test::settle(rig);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        click(mixer->backButton());
        test::settle(rig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The builder's help button, in edit mode.
        click(rig.editor->button("keyboard"));
        test::settle(rig);
        click(rig.editor->button("trackBuilder"));
        test::settle(rig);
        auto* builder = shown<TrackBuilderViewController>(rig);
        QVERIFY(builder);
        click(builder->helpButton());
        test::settle(rig);
        VXHelpViewController* help = shownHelp(builder->view());
        QVERIFY(help);
        QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/builder.html")));
        // Every topic, the mixer's and the browser's too, has its page.
        for (HelpTopic topic : {HelpTopic::Contents, HelpTopic::Play, HelpTopic::Edit,
                                HelpTopic::Mixer, HelpTopic::Browser, HelpTopic::Builder}) {
            const QUrl page(HelpGuide::pageFor(topic));
            // A page URL's path with ':' in front is its resource path. For example, the path
            // /guide/mixer.html is checked as :/guide/mixer.html.
            QVERIFY2(QFile::exists(QLatin1Char(':') + page.path()), qPrintable(page.toString()));
        }
    }

    void aHelpAddressInTheSettingsOpensTheWebInstead() {
        EditorRig rig;
        QList<QUrl> opened;
        // A play-help address in the settings replaces the built-in page. openHelp then returns no
        // controller and passes the address to openUrl.
        rig.core->settings().setText("Korvane_PlayHelpAddress", "https://example.org/help/play");
        VXHelpViewController* help = VXHelpViewController::openHelp(
            HelpTopic::Play, rig.editor->view(), &rig.core->settings(),
            [&opened](const QUrl& url) { opened << url; });
        QVERIFY(!help);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/help/play"))});
    }

    void everyImageAndLinkOfTheGuideExists() {
        EditorRig rig;  // loads the artwork the pages show
        click(rig.editor->button("keyboard"));
        test::settle(rig);
        click(rig.editor->button("trackBuilder"));  // and the builder's
        test::settle(rig);
        const QStringList pages = HelpGuide::pages();
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        // Captures each img src. Pages are scanned as text, not rendered.
        const QRegularExpression images(QStringLiteral("<img[^>]*src=\"([^\"]+)\""));
        // The capture stops at '#', so an href of record.html#top is checked as record.html.
        const QRegularExpression links(QStringLiteral("<a[^>]*href=\"([^\"#]+)[^\"]*\""));
        int imageCount = 0;
        for (const QString& page : pages) {
            QFile file(QStringLiteral(":/guide/") + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            // Relative targets are resolved against the page's own resource URL.
            const QUrl base(QStringLiteral("qrc:/guide/") + page);
            for (int kind = 0; kind < 2; ++kind) {
                const bool image = kind == 0;
                auto it = (image ? images : links).globalMatch(html);
                while (it.hasNext()) {
                    const QUrl target = base.resolved(QUrl(it.next().captured(1)));
                    // Targets outside the resources, such as web or mail links, are not checked
                    // here.
                    if (target.scheme() != QLatin1String("qrc")) continue;
                    const QString path = QLatin1Char(':') + target.path();
                    QVERIFY2(QFile::exists(path), qPrintable(page + QStringLiteral(": ") + path));
                    if (image) {
                        ++imageCount;
                        // Images must also decode, not just exist.
                        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
                    }
                }
            }
        }
        // At least one image must be found, so a regex that matches nothing cannot pass silently.
        QVERIFY(imageCount > 0);
    }

    void aHelpPageLooksFinished_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("name");
        QTest::newRow("tablet") << DeviceIdiom::Tablet << "help-tablet";
        QTest::newRow("phone") << DeviceIdiom::Phone << "help-phone";
    }
    void aHelpPageLooksFinished() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, name);
        EditorRig rig(idiom);
        test::openNamedDemo(rig);
        click(rig.editor->button(QStringLiteral("contentHelp")));
        test::settle(rig);
        VXHelpViewController* help = shownHelp(rig.editor->view());
        QVERIFY(help);
        saveScreenshot(*rig.stage, name);
        // A link to another page stays inside; back returns.
        help->linkClicked(QUrl(QStringLiteral("record.html")));
        QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/record.html")));
        QVERIFY(help->button(QStringLiteral("back"))->receivesTouches());
        click(help->button(QStringLiteral("back")));
        QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/play.html")));
        // The contents button always goes to the index page, whatever page was shown before.
        click(help->button(QStringLiteral("contents")));
        QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/index.html")));
        saveScreenshot(*rig.stage, name + QStringLiteral("-contents"));
        // Escape sent to the browser closes the help view. The deleted view is flushed before
        // checking that none is shown.
        QTest::keyClick(help->browser(), Qt::Key_Escape);
        test::settle(rig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shownHelp(rig.editor->view()));
    }
};

// Creates the application object and runs every private slot of InfoTest. The moc include that
// follows is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(InfoTest)
#include "InfoTest.moc"
