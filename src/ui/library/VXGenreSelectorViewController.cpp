/*
 * Runs the genre browser: a sub-genre list on the left, the selected sub-genre's style panels in a
 * scrolling column on the right, and a header with the current genre names and back, help and
 * guide buttons. Sub-genres are flattened into m_rows in the same order the list numbers its rows,
 * so a list row and an m_rows index are interchangeable, while m_selectedGenre and m_selectedIndex
 * track the selection within one genre. Selecting a row rebuilds the panels, and the panels report
 * back through the methods that change style, start a new track, load a demo or audition a style.
 * Keys reach handleKey through an event filter on the root view, with m_focusedPanel choosing
 * between list and panels.
 */
#include "ui/library/VXGenreSelectorViewController.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>
#include <optional>

#include "engine/KVAudioEngine.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/NotificationNames.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrackSample.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/UserSettings.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/library/GuideViewController.h"
#include "ui/library/LibraryResources.h"
#include "ui/library/StyleAudition.h"
#include "ui/library/StylePanelScrollView.h"
#include "ui/library/SubGenreListView.h"
#include "ui/library/VXGenreSelectorViewControllerDelegate.h"
#include "ui/library/VXStyleViewCell.h"

namespace korvane {
namespace {

// Values compared with VXStyle::timeSignature(); a style may only be swapped between these two or
// between equal signatures.
constexpr std::int64_t kFourFour = 0;
constexpr std::int64_t kTwelveEight = 3;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

double headerHeight() { return LayoutEngine::pick(146, 58); }
double edge() { return LayoutEngine::pick(20, 10); }

// The stack this screen was pushed on: its owner, or an owner further up.
VXNavigationController* navigationOf(QObject* object) {
    // Walks up the QObject parents until it meets a navigation controller; null when there is
    // none.
    for (; object; object = object->parent()) {
        if (auto* navigation = qobject_cast<VXNavigationController*>(object)) return navigation;
    }
    return nullptr;
}

}  // namespace

VXGenreSelectorViewController::VXGenreSelectorViewController(Collaborators collaborators,
                                                             QObject* parent)
    : VXViewController(parent), m_c(std::move(collaborators)) {
    // Resources are registered before any image name used below is looked up.
    initLibraryResources();
    const VXGenre* current = m_c.service.currentGenre();
    // The browser opens on the genre of the current sub-genre; failing that, the loop picks the
    // first genre that has sub-genres.
    m_selectedGenre = current ? current->parentGenre() : nullptr;
    for (const auto& genre : m_c.service.genres()) {
        if (!m_selectedGenre && !genre->subGenres().empty()) m_selectedGenre = genre.get();
        // All sub-genres in catalogue order, which is also the list's row numbering, since the
        // list only skips genres without sub-genres.
        for (const auto& sub : genre->subGenres()) m_rows.push_back(sub.get());
    }
    if (m_c.auditionFolder.empty()) {
        std::filesystem::path temp = m_c.service.catalogue().layout().roots().temp;
        std::error_code error;
        // The error-code overload does not throw; auditions go under the catalogue's temporary
        // root when it has one.
        if (temp.empty()) temp = std::filesystem::temp_directory_path(error) / "korvane";
        m_c.auditionFolder = temp / "Auditions";
    }
    m_audition = std::make_unique<StyleAudition>(m_c.audio, m_c.auditionFolder);
    // The handler captures this, so audition changes repaint the panels' audition marks.
    m_audition->setChangeHandler([this] { refreshAuditionState(); });
    m_c.notifications.addObserver(this, kGenreChangedNotification,
                                  [this](const Notification&) { updateGenreLabels(); });
}

VXGenreSelectorViewController::~VXGenreSelectorViewController() {
    // The observer is removed first so the notification lambda, which captures this, cannot run
    // during destruction.
    m_c.notifications.removeObserver(this);
    m_audition.reset();
}

// ---- building ----

VXView* VXGenreSelectorViewController::loadView() {
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXGenreSelectorView"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    m_root->setFocusPolicy(Qt::StrongFocus);
    // Keys pressed while the root has focus pass through eventFilter before the root sees them.
    m_root->installEventFilter(this);

    m_genreButton = new VXButton(m_root);
    m_genreButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmallOn.png"));
    m_genreButton->setImage(VXButton::State::Normal, QStringLiteral("GenreIcon.png"));
    m_genreButton->setHelp(tr("Back to the track"), QStringLiteral("Esc"));
    m_genreButton->sizeToFit();

    m_genreLabel = new VXLabel(m_root);
    m_genreLabel->setObjectName(QStringLiteral("genreLabel"));
    m_genreLabel->setFont(VXFonts::dinCondBold(45, 24));
    m_genreLabel->setTextColor(VXStagePalette::text());
    m_subGenreLabel = new VXLabel(m_root);
    m_subGenreLabel->setObjectName(QStringLiteral("subGenreLabel"));
    m_subGenreLabel->setFont(VXFonts::dinCondBold(30, 18));
    m_subGenreLabel->setTextColor(VXStagePalette::accent());

    m_helpButton = new VXButton(m_root);
    m_helpButton->setBackgroundImage(VXButton::State::Normal,
                                     QStringLiteral("ButtonVerySmall.png"));
    m_helpButton->setBackgroundImage(VXButton::State::Highlighted,
                                     QStringLiteral("ButtonVerySmallOn.png"));
    m_helpButton->setImage(VXButton::State::Normal, QStringLiteral("QuestionMarkIcon.png"));
    m_helpButton->setHelp(tr("Help on styles"), QStringLiteral("F1"));
    m_helpButton->sizeToFit();
    m_pdfButton = new VXButton(m_root);
    m_pdfButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonPdf.png"));
    m_pdfButton->setHelp(tr("Groove guide of this sub-genre"), QStringLiteral("G"));
    m_pdfButton->sizeToFit();
    // Buttons never take focus, so keyboard focus stays on the root and its event filter.
    for (VXButton* button : {m_genreButton, m_helpButton, m_pdfButton})
        button->setFocusPolicy(Qt::NoFocus);

    m_genresTableView = new SubGenreListView(m_root);
    m_genresTableView->setRowHeight(LayoutEngine::pick(88, 44));
    QList<SubGenreListView::Section> sections;
    for (const auto& genre : m_c.service.genres()) {
        if (genre->subGenres().empty()) continue;
        // Genres without sub-genres are left out here, as in m_rows, so list rows line up with
        // m_rows.
        SubGenreListView::Section section{fromStd(genre->name()), {}};
        for (const auto& sub : genre->subGenres()) section.names << fromStd(sub->name());
        sections << section;
    }
    m_genresTableView->setSections(sections);

    m_genreDetailTableView = new StylePanelScrollView(m_root);
    m_genreDetailTableView->setObjectName(QStringLiteral("genreDetailTableView"));

    connect(m_genreButton, &VXButton::tapped, this,
            &VXGenreSelectorViewController::backButtonPressed);
    connect(m_helpButton, &VXButton::tapped, this,
            &VXGenreSelectorViewController::helpButtonPressed);
    connect(m_pdfButton, &VXButton::tapped, this, &VXGenreSelectorViewController::pdfButtonTapped);
    // A list row indexes m_rows directly; focus returns to the root so keys keep working after a
    // tap.
    connect(m_genresTableView, &SubGenreListView::rowTapped, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(m_rows.size()))
            selectSubGenre(m_rows[static_cast<std::size_t>(row)]);
        m_root->setFocus(Qt::MouseFocusReason);
    });

    // Notices go over the header, never over the list or the panels.
    VXNotificationView::keepClearOf(m_genresTableView);
    VXNotificationView::keepClearOf(m_genreDetailTableView);
    // Labels and selection come last, as they need the frames and the list built above.
    layoutControls();
    updateGenreLabels();
    selectCurrentGenreRow();
    return m_root;
}

void VXGenreSelectorViewController::layoutControls() {
    const QSizeF screen = LayoutEngine::screenSize();
    const double top = headerHeight();
    const double midY = top / 2;
    m_genreButton->setCentre(QPointF(edge() + m_genreButton->width() / 2, midY));
    m_pdfButton->setCentre(QPointF(screen.width() - edge() - m_pdfButton->width() / 2, midY));
    // The help button sits just left of the guide button, both centred on the header's midline.
    m_helpButton->setCentre(QPointF(
        m_pdfButton->frame().left() - LayoutEngine::pick(16, 8) - m_helpButton->width() / 2, midY));

    const double labelX = m_genreButton->frame().right() + LayoutEngine::pick(20, 10);
    const double labelWidth = m_helpButton->frame().left() - LayoutEngine::pick(20, 10) - labelX;
    // The height 10 is provisional; placeSubGenreLabel sets the real heights from the text.
    m_genreLabel->setFrame(QRectF(labelX, 0, labelWidth, 10));
    m_subGenreLabel->setFrame(QRectF(labelX, 0, labelWidth, 10));
    placeSubGenreLabel();

    const double listWidth = LayoutEngine::pick(300, 170);
    const double bottom = screen.height() - LayoutEngine::pick(20, 8);
    m_genresTableView->setFrame(QRectF(edge(), top, listWidth, bottom - top));
    const double panelsX = m_genresTableView->frame().right() + LayoutEngine::pick(12, 6);
    // The panel column runs to the screen bottom while the list stops short of it.
    m_genreDetailTableView->setFrame(QRectF(
        panelsX, top, screen.width() - panelsX - LayoutEngine::pick(8, 4), screen.height() - top));
}

// The two titles as one block, centred on the header.
void VXGenreSelectorViewController::placeSubGenreLabel() {
    const QRectF g = m_genreLabel->frame();
    const double genreHeight = m_genreLabel->textSize().height();
    const double subHeight = m_subGenreLabel->textSize().height();
    // Example: header 146 with texts 50 and 34 high puts the genre title at 31 and the sub-genre
    // title at 81.
    const double top = (headerHeight() - genreHeight - subHeight) / 2;
    m_genreLabel->setFrame(QRectF(g.left(), top, g.width(), genreHeight));
    m_subGenreLabel->setFrame(QRectF(g.left(), top + genreHeight, g.width(), subHeight));
}

// ---- appearing ----

void VXGenreSelectorViewController::viewDidAppear() {
    // Coming back from the groove guide only restores focus, leaving the selection and scroll as
    // they were and logging nothing.
    if (m_isDisplayingDocument) {
        m_isDisplayingDocument = false;
        m_root->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (VXNotificationView* bar = VXNotificationView::instance()) bar->attachTo(m_root);
    selectCurrentGenreRow();
    report("Genre screen loaded");
    m_root->setFocus(Qt::OtherFocusReason);
}

void VXGenreSelectorViewController::viewWillDisappear() {
    if (m_genreDetailTableView) m_genreDetailTableView->stopDecelerating();
}

void VXGenreSelectorViewController::selectCurrentGenreRow() {
    const VXGenre* current = m_c.service.currentGenre();
    if (listRowOf(current) >= 0) {
        selectSubGenre(current);
    } else if (m_selectedGenre && !m_selectedGenre->subGenres().empty()) {
        selectRow(0);
    }
}

int VXGenreSelectorViewController::listRowOf(const VXGenre* subGenre) const {
    const auto found = std::find(m_rows.begin(), m_rows.end(), subGenre);
    // Null or unknown sub-genres give -1.
    return subGenre && found != m_rows.end() ? static_cast<int>(found - m_rows.begin()) : -1;
}

void VXGenreSelectorViewController::selectSubGenre(const VXGenre* subGenre) {
    if (listRowOf(subGenre) < 0 || !subGenre->parentGenre()) return;
    const auto& subs = subGenre->parentGenre()->subGenres();
    // The row passed on is the index within its genre, which selectRow expects, not the list row.
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].get() != subGenre) continue;
        m_selectedGenre = subGenre->parentGenre();
        selectRow(static_cast<int>(i));
        return;
    }
}

void VXGenreSelectorViewController::selectRow(int row) {
    // row counts within m_selectedGenre, not through the whole list.
    if (!m_selectedGenre || row < 0 || row >= static_cast<int>(m_selectedGenre->subGenres().size()))
        return;
    m_selectedIndex = row;
    const VXGenre* sub = m_selectedGenre->subGenres()[static_cast<std::size_t>(row)].get();
    // listRowOf converts back to the list's row numbering for highlighting.
    m_genresTableView->setSelectedRow(listRowOf(sub));
    m_genreLabel->setText(fromStd(m_selectedGenre->name()));
    m_subGenreLabel->setText(fromStd(sub->name()));
    placeSubGenreLabel();
    // A new sub-genre starts with no panel focused and the list unmarked.
    m_focusedPanel = -1;
    m_genresTableView->setKeyFocus(false);
    reloadPanels();
    m_genreDetailTableView->scrollTo(0, false);
    // A guide to open only where the sub-genre has one.
    m_pdfButton->setAlpha(sub->pdfFileName() ? 1.0 : 0.35);
}

const VXGenre* VXGenreSelectorViewController::selectedSubGenre() const {
    if (!m_selectedGenre || m_selectedIndex < 0 ||
        m_selectedIndex >= static_cast<int>(m_selectedGenre->subGenres().size()))
        return nullptr;
    return m_selectedGenre->subGenres()[static_cast<std::size_t>(m_selectedIndex)].get();
}

QPixmap VXGenreSelectorViewController::pictureFor(const VXStyle& style) {
    // Keyed by style number; a failed load is cached as a null pixmap, so it is not retried.
    const auto found = m_pictures.constFind(style.number());
    if (found != m_pictures.constEnd()) return *found;
    const auto path = m_c.service.catalogue().layout().styleImagePath(style);
    QPixmap picture(QString::fromStdString(path.string()));
    if (!picture.isNull()) {
        // Drawn at the panel's height on this screen, once.
        const qreal ratio = VXImageCache::instance().devicePixelRatio();
        // Scaled in device pixels: 150 points at ratio 2 gives a 300-pixel-high image, tagged with
        // the ratio so it draws at 150 points.
        const double height = LayoutEngine::pick(150, 100) * ratio;
        picture = picture.scaledToHeight(static_cast<int>(height), Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    m_pictures.insert(style.number(), picture);
    return picture;
}

void VXGenreSelectorViewController::reloadPanels() {
    // deleteLater defers the deletion, so the cells are also hidden to vanish at once.
    for (VXStyleViewCell* cell : m_cells) cell->deleteLater();
    for (VXStyleViewCell* cell : m_cells) cell->hide();
    m_cells.clear();
    const VXGenre* genre = selectedSubGenre();
    if (!genre) return;
    VXView* content = m_genreDetailTableView->contentView();
    const double height = VXStyleViewCell::panelHeight();
    const double width = m_genreDetailTableView->width();
    const auto& styles = genre->styles();
    for (std::size_t i = 0; i < styles.size(); ++i) {
        auto* cell = new VXStyleViewCell(QString::fromLatin1(VXStyleViewCell::kReuseIdentifier),
                                         this, content);
        cell->setScrollView(m_genreDetailTableView);
        // Panels are stacked one per style at a fixed height; the last is flagged so it can draw
        // differently.
        cell->setFrame(QRectF(0, static_cast<double>(i) * height, width, height));
        cell->setPicture(pictureFor(*styles[i]));
        cell->setupWithStyle(styles[i].get(), i + 1 == styles.size());
        cell->setAuditioning(m_audition->playing() == styles[i].get());
        cell->show();
        m_cells.push_back(cell);
    }
    // Example: 5 styles at 150 points make 750 points of content.
    m_genreDetailTableView->setContentHeight(static_cast<double>(styles.size()) * height);
}

void VXGenreSelectorViewController::updateGenreLabels() {
    // Labels do not exist before loadView; the genre-changed notification can arrive earlier.
    if (!m_genreLabel) return;
    const VXGenre* current = m_c.service.currentGenre();
    const VXGenre* parent = current ? current->parentGenre() : nullptr;
    // These labels follow the service's current genre, not the row selected in the list.
    m_genreLabel->setText(parent ? fromStd(parent->name()) : QString());
    m_subGenreLabel->setText(current ? fromStd(current->name()) : QString());
    placeSubGenreLabel();
}

QString VXGenreSelectorViewController::genreLabelText() const {
    return m_genreLabel ? m_genreLabel->text() : QString();
}

QString VXGenreSelectorViewController::subGenreLabelText() const {
    return m_subGenreLabel ? m_subGenreLabel->text() : QString();
}

VXButton* VXGenreSelectorViewController::button(const QString& name) const {
    if (name == QLatin1String("back")) return m_genreButton;
    if (name == QLatin1String("help")) return m_helpButton;
    if (name == QLatin1String("pdf")) return m_pdfButton;
    return nullptr;
}

VXAlertView* VXGenreSelectorViewController::visibleAlert() const {
    return m_root ? VXAlertView::visibleOn(m_root) : nullptr;
}

// ---- the panels' reports ----

bool VXGenreSelectorViewController::timeSignaturesCompatible(std::int64_t current,
                                                             std::int64_t withSignature) {
    if (current == withSignature) return true;
    // The check runs both ways: 4/4 to 12/8 and 12/8 to 4/4 both pass.
    return (current == kFourFour && withSignature == kTwelveEight) ||
           (current == kTwelveEight && withSignature == kFourFour);
}

bool VXGenreSelectorViewController::isValidTimeSignature(std::int64_t current,
                                                         std::int64_t andNewTimeSignature) {
    if (timeSignaturesCompatible(current, andNewTimeSignature)) return true;
    showMessage(QStringLiteral(
        "Korvane is unable to apply style in this instance as time signatures do not match"));
    return false;
}

void VXGenreSelectorViewController::changeStyleButtonPressed(const VXStyle* style) {
    if (!style) return;
    const VXGenre* current = m_c.service.currentGenre();
    const VXGenre* target = selectedSubGenre();
    // A cadenza genre on either side blocks the change before the time signature is checked.
    if ((current && current->isCadenza()) || (target && target->isCadenza())) {
        showMessage(
            QStringLiteral("Korvane is unable to apply style in this instance as one of "
                           "the styles contains cadenzas"));
        return;
    }
    const VXStyle* currentStyle = m_c.service.currentStyle();
    // With no current style the new style is compared with itself and always passes.
    const std::int64_t from = currentStyle ? currentStyle->timeSignature() : style->timeSignature();
    if (!isValidTimeSignature(from, style->timeSignature())) return;
    m_c.service.setCurrentStyle(style);
    close();
}

void VXGenreSelectorViewController::neoTrackButtonPressed(const VXStyle* style) {
    if (!style) return;
    // Kept in a member because the choice is made later, in the alert callback.
    m_selectedStyle = style;
    auto* alert = new VXAlertView(
        QStringLiteral("New Track"),
        QStringLiteral("Do you want to create a new track? You will lose any unsaved changes!"),
        QStringLiteral("No"), {QStringLiteral("Yes")}, m_root);
    alert->show([this](int index) {
        m_root->setFocus(Qt::OtherFocusReason);
        // Only index 1 is treated as the confirming answer; any other closes the alert without
        // changes.
        if (index != 1 || !m_selectedStyle) return;
        m_c.service.setCurrentStyle(m_selectedStyle);
        m_c.service.neoTrack();
        m_c.service.setCymbalMute(false);
        close();
    });
}

void VXGenreSelectorViewController::didSelectDemoWithIndex(int index, const VXStyle* style) {
    if (!style) return;
    // These settings are applied before the demo file is checked, and remain set if no demo loads.
    m_c.service.setUsesBlockLevelMixing(true);
    m_c.service.setCymbalMute(false);
    if (m_c.analytics) {
        m_c.analytics->event("Demo Loaded", {{"Genre", style->genre().name()},
                                             {"Style", std::to_string(style->number())}});
    }
    const auto& samples = style->trackSamples();
    std::optional<std::filesystem::path> path;
    // An index outside the style's samples leaves path empty and ends in the not-found message.
    if (index >= 0 && index < static_cast<int>(samples.size()))
        path = samples[static_cast<std::size_t>(index)].fullPath();
    std::error_code error;
    if (path && std::filesystem::is_regular_file(*path, error)) {
        if (!m_c.service.openTrack(*path)) {
            showMessage(QString::fromStdString(m_c.service.lastOpenError()));
            return;
        }
        if (m_delegate) m_delegate->genreSelectorViewControllerDidLoadDemo(*this);
        close();
        return;
    }
    showMessage(QStringLiteral("We can't find a demo, why not create one yourself?"));
}

void VXGenreSelectorViewController::auditionButtonPressed(const VXStyle* style) {
    if (!style) return;
    // Pressing the playing style again stops it, so the same button toggles.
    if (m_audition->playing() == style) {
        m_audition->stop();
        return;
    }
    // Two grooves at once help nobody: the track pauses where it is.
    if (m_c.engine.isPlaying()) m_c.service.pause();
    if (!m_audition->play(*style)) {
        // With no audio output the message names that instead of blaming the style.
        VXNotificationView::showMessage(
            m_c.audio ? QStringLiteral("Groove A of style %1 cannot be played").arg(style->number())
                      : QStringLiteral("No sound output for listening to styles"));
    }
}

void VXGenreSelectorViewController::refreshAuditionState() {
    // Runs from the audition's change handler; each cell is marked only if its style is the one
    // playing.
    for (VXStyleViewCell* cell : m_cells)
        cell->setAuditioning(m_audition->playing() == cell->style());
}

// ---- buttons ----

void VXGenreSelectorViewController::backButtonPressed() { close(); }

void VXGenreSelectorViewController::helpButtonPressed() {
    VXHelpViewController::openHelp(HelpTopic::Browser, m_root, m_c.settings, m_c.openUrl);
    report("Genre selector help loaded");
}

void VXGenreSelectorViewController::pdfButtonTapped() {
    const VXGenre* genre = selectedSubGenre();
    if (!genre) return;
    const auto path = m_c.service.catalogue().layout().genrePdfPath(*genre);
    std::error_code error;
    // A missing guide file, or no navigation stack, makes the button do nothing, which matches its
    // dimmed look.
    if (!path || !std::filesystem::is_regular_file(*path, error)) return;
    VXNavigationController* navigation = navigationOf(this);
    if (!navigation) return;
    // Read by viewDidAppear when the guide is popped, so returning skips the reselect.
    m_isDisplayingDocument = true;
    m_guide = new GuideViewController(QString::fromStdString(path->string()),
                                      fromStd(genre->name()) + QStringLiteral(" groove guide"));
    connect(m_guide, &GuideViewController::closeRequested, navigation,
            &VXNavigationController::popFadeViewController);
    // Clears the pointer once the guide is gone, so it never points at a deleted object.
    connect(m_guide, &QObject::destroyed, this, [this] { m_guide = nullptr; });
    navigation->pushFadeViewController(m_guide);
}

void VXGenreSelectorViewController::close() {
    // Auditions stop on every exit path, because they route through here.
    m_audition->stop();
    if (VXNavigationController* navigation = navigationOf(this)) {
        // Pops only when this screen is on top, so a screen pushed above it is never popped
        // instead.
        if (navigation->topViewController() == this) navigation->popFadeViewController();
    }
}

void VXGenreSelectorViewController::showMessage(const QString& message) {
    auto* alert = new VXAlertView(QString(), message, QStringLiteral("OK"), {}, m_root);
    alert->show([this](int) { m_root->setFocus(Qt::OtherFocusReason); });
}

void VXGenreSelectorViewController::report(const std::string& phrase) {
    if (m_c.analytics) m_c.analytics->event(phrase);
}

// ---- keys ----

void VXGenreSelectorViewController::focusPanel(int index) {
    // -1 means the list has the keys; any index is capped at the last panel.
    if (m_cells.empty()) index = -1;
    index = std::min(index, static_cast<int>(m_cells.size()) - 1);
    m_focusedPanel = index;
    for (int i = 0; i < static_cast<int>(m_cells.size()); ++i)
        m_cells[static_cast<std::size_t>(i)]->setKeyFocus(i == index);
    // The list is marked exactly when no panel is.
    m_genresTableView->setKeyFocus(index < 0);
    if (index >= 0) {
        const QRectF frame = m_cells[static_cast<std::size_t>(index)]->frame();
        // Animated so the focused panel slides into view with the least movement.
        m_genreDetailTableView->scrollToVisible(
            frame.top() + m_genreDetailTableView->contentOffset(),
            frame.bottom() + m_genreDetailTableView->contentOffset(), true);
    }
}

bool VXGenreSelectorViewController::handleKey(int key) {
    const bool inPanels = m_focusedPanel >= 0;
    // Only meaningful inside the panels; outside them style is null.
    const VXStyle* style =
        inPanels ? m_cells[static_cast<std::size_t>(m_focusedPanel)]->style() : nullptr;
    switch (key) {
        case Qt::Key_Escape:
            backButtonPressed();
            return true;
        case Qt::Key_F1:
            helpButtonPressed();
            return true;
        case Qt::Key_G:
            pdfButtonTapped();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = key == Qt::Key_Up ? -1 : 1;
            if (inPanels) {
                focusPanel(
                    std::clamp(m_focusedPanel + step, 0, static_cast<int>(m_cells.size()) - 1));
            } else {
                // Through the whole list, from one genre into the next.
                const int row = listRowOf(selectedSubGenre()) + step;
                if (row >= 0 && row < static_cast<int>(m_rows.size()))
                    selectSubGenre(m_rows[static_cast<std::size_t>(row)]);
                m_genresTableView->setKeyFocus(true);
            }
            return true;
        }
        case Qt::Key_Right:
        case Qt::Key_Tab:
            if (!inPanels) focusPanel(0);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Backtab:
            if (inPanels) focusPanel(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (inPanels) {
                changeStyleButtonPressed(style);
            } else {
                focusPanel(0);
            }
            return true;
        case Qt::Key_Space:
            // Space from the list first focuses the top panel, then auditions it.
            if (!inPanels && !m_cells.empty()) focusPanel(0);
            if (m_focusedPanel >= 0)
                auditionButtonPressed(m_cells[static_cast<std::size_t>(m_focusedPanel)]->style());
            return true;
        case Qt::Key_N:
            if (inPanels) neoTrackButtonPressed(style);
            return true;
        default:
            // Keys 1 to 9 pick demo 0 to 8 of the focused panel.
            if (inPanels && key >= Qt::Key_1 && key <= Qt::Key_9) {
                m_cells[static_cast<std::size_t>(m_focusedPanel)]->selectDemo(key - Qt::Key_1);
                return true;
            }
            return false;
    }
}

bool VXGenreSelectorViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_root && event->type() == QEvent::KeyPress) {
        // Keys act only when no alert has the screen, as a finger could not either.
        if (visibleAlert() || !m_root->isUserInteractionEnabled()) return false;
        if (handleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return VXViewController::eventFilter(watched, event);
}

}  // namespace korvane
