/*
 * Shows the biographies screen: a list of names on the left and the chosen entry's picture and
 * text in a scrolling pane on the right. Entries are read once from Biography.plist when the
 * controller is made; loadView builds the views, lays them out and creates one row per entry, and
 * viewDidLoad then selects the first entry. Taps on the list and the Up and Down keys both go
 * through didSelectRow, which restyles the rows, scrolls the list and rebuilds the content pane
 * through updateContent. Rows are 44 layout units high in buildRows, the tap handler and
 * didSelectRow alike, so the three must change together.
 */
#include "ui/info/VXBiographyViewController.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>

#include "platform/AnalyticsLog.h"
#include "platform/PropertyList.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"
#include "ui/info/InfoResources.h"
#include "ui/info/InfoScrollView.h"
#include "ui/info/PictureView.h"
#include "ui/info/ScreenPresenter.h"
#include "ui/info/WrappedTextView.h"

namespace korvane {
namespace {

// An opaque grey with equal red, green and blue at the given level between 0 and 1.
QColor grey(double level) { return QColor::fromRgbF(level, level, level); }

}  // namespace

VXBiographyViewController::VXBiographyViewController(std::filesystem::path resources,
                                                     AnalyticsLog* analytics, QObject* parent)
    : VXViewController(parent),
      m_resources(std::move(resources)),
      m_analytics(analytics),
      m_entries(readEntries(m_resources)) {
    // Makes the info artwork available before loadView asks for its images.
    initInfoResources();
}

std::vector<VXBiographyViewController::Entry> VXBiographyViewController::readEntries(
    const std::filesystem::path& resources) {
    std::vector<Entry> entries;
    const std::optional<Value> list = readPropertyList(resources / "Biography.plist");
    // A missing, unreadable or non-array file gives no entries and an empty list.
    if (!list || !list->is_array()) return entries;
    for (const Value& item : *list) {
        // Items that are not objects are skipped; missing keys become empty strings.
        if (!item.is_object()) continue;
        const auto text = [&item](const char* key) {
            return QString::fromStdString(values::text(item, key).value_or(std::string()));
        };
        entries.push_back({text("Name"), text("Content"), text("Image")});
    }
    return entries;
}

VXView* VXBiographyViewController::loadView() {
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXBiographyView"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    // The root takes focus so that its shortcuts, limited to the root and its children, can fire.
    m_root->setFocusPolicy(Qt::StrongFocus);

    auto* background = new VXImageView(QStringLiteral("Background.png"), m_root);
    background->setFit(VXImageView::Fit::AspectFill);
    background->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));

    m_title = new VXLabel(m_root);
    m_title->setText(QStringLiteral("BIOGRAPHIES"));
    m_title->setFont(VXFonts::dinCondBold(55, 30));
    m_title->setTextColor(VXStagePalette::text());
    m_title->sizeToFit();
    m_subtitle = new VXLabel(m_root);
    m_subtitle->setText(QStringLiteral("DRUMS"));
    m_subtitle->setFont(VXFonts::dinCondBold(35, 20));
    m_subtitle->setTextColor(VXStagePalette::textSecondary());
    m_subtitle->sizeToFit();

    m_backButton = new VXButton(m_root);
    m_backButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmallOn.png"));
    m_backButton->setImage(VXButton::State::Normal, QStringLiteral("Biography-Icon.png"));
    m_backButton->sizeToFit();
    m_backButton->setHelp(tr("Back"), QStringLiteral("Esc"));
    // The back button never takes focus, so keys keep reaching the root's shortcuts.
    m_backButton->setFocusPolicy(Qt::NoFocus);
    connect(m_backButton, &VXButton::tapped, this, &VXBiographyViewController::backButtonPressed);

    m_listBackground = new VXImageView(QStringLiteral("GenreSelectionArea.png"), m_root);
    m_list = new InfoScrollView(m_root);
    m_list->setIndicatorColor(QColor(0, 0, 0, 80));
    m_list->onTap([this](QPointF at) {
        // Taps arrive in content coordinates, so dividing by the row height gives the row
        // directly; taps below the last row are ignored.
        const double rowHeight = LayoutEngine::convertWithDimension(44, LayoutBorder::None);
        const int row = static_cast<int>(at.y() / rowHeight);
        if (row >= 0 && row < static_cast<int>(m_entries.size())) didSelectRow(row);
    });

    m_content = new InfoScrollView(m_root);
    m_content->setBackgroundColor(grey(0.9));
    m_content->setIndicatorColor(QColor(0, 0, 0, 70));
    m_image = new PictureView(m_content->contentView());
    m_text = new WrappedTextView(m_content->contentView());
    m_text->setFont(VXFonts::dinCondBold(30, 18));
    m_text->setTextColor(grey(0.2));

    const struct {
        QKeySequence key;
        std::function<void()> action;
    } keys[] = {
        {QKeySequence(Qt::Key_Escape), [this] { backButtonPressed(); }},
        {QKeySequence(Qt::Key_Backspace), [this] { backButtonPressed(); }},
        {QKeySequence(Qt::Key_Down), [this] { didSelectRow(m_selected + 1); }},
        {QKeySequence(Qt::Key_Up), [this] { didSelectRow(m_selected - 1); }},
        {QKeySequence(Qt::Key_PageDown),
         [this] { m_content->setOffset(m_content->offset() + m_content->height() * 0.8); }},
        {QKeySequence(Qt::Key_PageUp),
         [this] { m_content->setOffset(m_content->offset() - m_content->height() * 0.8); }},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.key, m_root);
        // These shortcuts are active only while focus is in the root or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.action);
    }

    layout();
    buildRows();
    return m_root;
}

void VXBiographyViewController::layout() {
    const QSizeF screen = LayoutEngine::screenSize();
    const double u = LayoutEngine::deviceScale();
    m_title->setOrigin(QPointF(14 * u, 2 * u));
    m_subtitle->setOrigin(QPointF(14 * u + 1, m_title->frame().bottom() - 2 * u));
    const double top =
        LayoutEngine::convertWithDimension(LayoutEngine::isIpadXL() ? 85 : 65, LayoutBorder::Top);
    // The back button is centred vertically in the top band and kept clear of the right inset.
    m_backButton->setCentre(QPointF(screen.width() -
                                        LayoutEngine::edgeInsetFor(LayoutBorder::Right) - 12 * u -
                                        m_backButton->width() / 2.0,
                                    top / 2));
    // The list takes 34% of the width, e.g. 348 of 1024, and the content pane the rest, both below
    // the top band.
    const double listWidth = std::round(screen.width() * 0.34);
    const QRectF list(0, top, listWidth, screen.height() - top);
    m_listBackground->setFrame(list);
    m_list->setFrame(list);
    m_content->setFrame(QRectF(listWidth, top, screen.width() - listWidth, list.height()));
}

void VXBiographyViewController::buildRows() {
    const double rowHeight = LayoutEngine::convertWithDimension(44, LayoutBorder::None);
    const double width = m_list->width();
    const double inset = LayoutEngine::pick(40, 20);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Rows are children of the list's content view, so they move when it scrolls.
        auto* row = new VXView(m_list->contentView());
        row->setObjectName(QStringLiteral("BioCell"));
        row->setFrame(QRectF(0, static_cast<double>(i) * rowHeight, width, rowHeight));
        auto* selected = new VXImageView(QStringLiteral("GenreSelected.png"), row);
        selected->setObjectName(QStringLiteral("selectedBackground"));
        selected->setFrame(QRectF(0, 0, width, rowHeight));
        selected->hide();
        auto* name = new VXLabel(row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(VXFonts::dinCondBold(35, 20));
        name->setText(m_entries[i].name);
        name->setAdjustsFontSizeToFit(true);
        name->setFrame(QRectF(inset / 2, 0, width - inset, rowHeight));
        row->setUserInteractionEnabled(false);  // taps go to the list, which knows the row
        m_rows.push_back(row);
    }
    // The list scrolls only when the rows are taller than its frame.
    m_list->setContentHeight(static_cast<double>(m_entries.size()) * rowHeight);
    refreshRowLooks();
}

void VXBiographyViewController::refreshRowLooks() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const bool selected = static_cast<int>(i) == m_selected;
        // The child lookups rely on the object names set in buildRows.
        m_rows[i]
            ->findChild<VXImageView*>(QStringLiteral("selectedBackground"))
            ->setVisible(selected);
        m_rows[i]
            ->findChild<VXLabel*>(QStringLiteral("name"))
            ->setTextColor(selected ? QColor(Qt::white) : grey(0.212));
    }
}

void VXBiographyViewController::viewDidLoad() {
    if (!m_entries.empty()) {
        // The first entry is selected and shown directly, without scrolling the list.
        m_selected = 0;
        refreshRowLooks();
        updateContent();
    }
    // The event is logged only when an analytics log was given.
    if (m_analytics) m_analytics->event("Biographies Loaded");
}

void VXBiographyViewController::viewDidAppear() {
    if (m_root) m_root->setFocus(Qt::OtherFocusReason);
}

QRectF VXBiographyViewController::rowFrame(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
    const QRectF frame = m_rows[static_cast<std::size_t>(row)]->frame();
    // Gives a row's frame in root coordinates: its content position moved by the list's origin and
    // up by the list's scroll.
    return frame.translated(m_list->frame().topLeft() + QPointF(0, -m_list->offset()));
}

PictureView* VXBiographyViewController::contentImage() const {
    // Returns null while the pane shows no picture, because updateContent hides the image view
    // then.
    return m_image && m_image->isVisibleTo(m_content) ? m_image : nullptr;
}

void VXBiographyViewController::didSelectRow(int row) {
    // Choosing the row already selected does nothing, so the content pane keeps its scroll
    // position.
    if (row == m_selected || row < 0 || row >= static_cast<int>(m_entries.size())) return;
    m_selected = row;
    refreshRowLooks();
    const double rowHeight = LayoutEngine::convertWithDimension(44, LayoutBorder::None);
    // Scrolls the least needed to show the row: row 12 with rows 44 high spans 528 to 572.
    m_list->ensureVisible(row * rowHeight, (row + 1) * rowHeight);
    updateContent();
}

QPixmap VXBiographyViewController::pictureFor(const QString& image) const {
    if (image.isEmpty()) return {};
    // A file in the resources folder is preferred; otherwise the name is looked up in the image
    // cache, and no match gives a null pixmap.
    const QString file = QString::fromStdString((m_resources / image.toStdString()).string());
    if (QFileInfo(file).isFile()) {
        QPixmap picture(file);
        if (!picture.isNull()) return picture;
    }
    VXImageCache& cache = VXImageCache::instance();
    return cache.hasImageNamed(image) ? cache.imageNamed(image) : QPixmap();
}

void VXBiographyViewController::updateContent() {
    // Each newly chosen entry starts at the top of the pane.
    m_content->scrollToTop();
    const Entry& entry = m_entries[static_cast<std::size_t>(m_selected)];
    const double width = m_content->width();
    const double gap = LayoutEngine::convertWithDimension(20, LayoutBorder::None);
    double y = 0.0;
    const QPixmap picture = pictureFor(entry.image);
    if (!picture.isNull()) {
        const QSizeF size = picture.deviceIndependentSize();
        // The picture spans the pane's width with its aspect ratio kept: 600 × 400 in a pane 700
        // wide gives a height of about 466.7. A zero width gives height 0.
        const double height = size.width() > 0 ? width * size.height() / size.width() : 0.0;
        m_image->setPixmap(picture);
        m_image->setFrame(QRectF(0, 0, width, height));
        m_image->show();
        y = height;
    } else {
        m_image->setPixmap({});
        m_image->hide();
    }
    y += gap;
    // The text is inset by the gap on both sides and gets the height it needs at that width.
    const double textWidth = width - 2 * gap;
    m_text->setText(entry.content);
    const double textHeight = m_text->heightForWidth(textWidth);
    m_text->setFrame(QRectF(gap, y, textWidth, textHeight));
    // Total height is picture, gap, text and a closing gap, which sets how far the pane can
    // scroll.
    m_content->setContentHeight(y + textHeight + gap);
}

// Leaves the screen through the shared stack, or dismisses it when it was presented on its own.
void VXBiographyViewController::backButtonPressed() { ScreenPresenter::popFade(this); }

}  // namespace korvane
