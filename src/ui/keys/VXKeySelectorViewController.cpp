/*
 * Builds the editor's key-selector panel and turns wheel reports into key, variation and
 * block-type reports. loadView measures a keyboard strip and a transposition control, then takes
 * both off the panel; wheelFrame lays every wheel out from the strip's stored frame. Until
 * loadView has run, redrawKeys, setCurrentBlockType and the turn methods do nothing. The two
 * private delegate methods update the current values and pass all three on, but stay silent while
 * m_ignoreDelegate is set. The shortcuts call the same turn methods as the public next and
 * previous calls, and m_keysEnabled gates both.
 */
#include "ui/keys/VXKeySelectorViewController.h"

#include <QKeySequence>
#include <QShortcut>

#include "model/VXBlockTypeMapper.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"
#include "ui/keys/KeysResources.h"
#include "ui/keys/VXBlockTypeView.h"
#include "ui/keys/VXKeySelectorViewControllerDelegate.h"
#include "ui/keys/VXKeyVariationView.h"
#include "ui/keys/VXKeyboardView.h"
#include "ui/keys/VXTransposeView.h"

namespace korvane {
namespace {

// The extra-large tablet layout scales wheel sizes and insets up by a fifth; every other layout
// uses 1.
double xlScale() { return LayoutEngine::isIpadXL() ? 1.2 : 1.0; }

}  // namespace

VXKeySelectorViewController::VXKeySelectorViewController(const VXBackingTrackService& service,
                                                         QObject* parent)
    : VXViewController(parent), m_service(service) {
    initKeysResources();
}

// Only the delegate links are undone here. The wheels, background and captions are children of the
// panel, and the unique_ptrs release the two measured views.
VXKeySelectorViewController::~VXKeySelectorViewController() {
    // The panel may outlive the selector inside the editor's view.
    if (m_keyVariationView) m_keyVariationView->setDelegate(nullptr);
    if (m_blockTypeView) m_blockTypeView->setDelegate(nullptr);
}

VXView* VXKeySelectorViewController::loadView() {
    const double s = xlScale();
    const QSizeF screen = LayoutEngine::screenSize();
    const double left = LayoutEngine::edgeInsetFor(LayoutBorder::Left);
    m_panel = new VXView();
    m_panel->setObjectName(QStringLiteral("keySelectorView"));
    // Only the width matters this early, because the transposition control is placed against it.
    // The height is worked out once the wheels are laid out.
    m_panel->resize(static_cast<int>(screen.width() - LayoutEngine::horizontalShift()), 1);

    // Measured, then taken off the panel: the transposition control on the right, the
    // keyboard strip on the left with its bottom edge at the panel's top; the wheels hang
    // under that edge, clear of the edit buttons along the bottom right.
    m_transposeView = std::make_unique<VXTransposeView>(m_panel);
    m_transposeView->setOrigin(
        QPointF(m_panel->width() - m_transposeView->width() - LayoutEngine::pick(20, 10), 0));
    m_keyboardView = std::make_unique<VXKeyboardView>(s, m_panel);
    m_keyboardView->setOrigin(
        QPointF(left + LayoutEngine::pick(22, 12), -m_keyboardView->height()));
    // The frame is kept because wheelFrame measures from it after the strip has left the panel.
    // With the parent dropped, the unique_ptr is the strip's only owner, so destroying the panel
    // does not delete it as well.
    m_keyboardFrame = m_keyboardView->frame();
    m_keyboardView->setParent(nullptr);

    m_selectorBackground = new VXImageView(QStringLiteral("KeyWheel.png"), m_panel);
    m_selectorBackground->setFit(VXImageView::Fit::Fill);
    const QRectF first = wheelFrame(0);
    const QRectF second = wheelFrame(1);
    // The background starts pick(20, 6) below the strip, while wheel 0 starts pick(20, 7) below
    // it. It is 2·s wider than the wheels on each side and reaches one point past the second
    // wheel's bottom.
    const double backgroundTop = m_keyboardFrame.bottom() + LayoutEngine::pick(20, 6);
    m_selectorBackground->setFrame(QRectF(first.left() - 2 * s, backgroundTop,
                                          first.width() + 4 * s,
                                          second.bottom() - backgroundTop + 1));
    buildKeyVariationView();
    buildBlockTypeView();
    // What each wheel sets, beside it.
    const QString captions[] = {tr("VARIATION"), tr("BLOCK TYPE")};
    for (int row = 0; row < 2; ++row) {
        auto* caption = new VXLabel(m_panel);
        caption->setFont(VXFonts::dinCondBold(18, 11));
        caption->setTextColor(VXStagePalette::textSecondary());
        caption->setText(captions[row]);
        caption->sizeToFit();
        const QRectF wheel = wheelFrame(row);
        // Each caption sits to the right of the background and is centred vertically on its own
        // wheel.
        caption->setOrigin(
            QPointF(m_selectorBackground->frame().right() + LayoutEngine::pick(16, 10),
                    wheel.center().y() - caption->height() / 2.0));
    }
    // At scale 1 with the first pick values, row 1 ends 153 below the strip's bottom edge, so the
    // panel is ceil(153 + 62) tall.
    m_panel->resize(m_panel->width(),
                    static_cast<int>(std::ceil(second.bottom() + LayoutEngine::pick(62, 0))));
    // The control is detached like the strip, so the panel does not also own what the unique_ptr
    // owns.
    m_transposeView->setParent(nullptr);
    installShortcuts();
    return m_panel;
}

// Rows are stacked one point apart. At scale 1 with the first pick values, row 0 starts 20 below
// the strip's bottom edge and row 1 starts 87 below it (20 + 66 + 1).
QRectF VXKeySelectorViewController::wheelFrame(int row) const {
    const double s = xlScale();
    const double height = LayoutEngine::pick(66, 33) * s;
    const double top = m_keyboardFrame.bottom() + LayoutEngine::pick(20, 7) + row * (height + 1);
    return QRectF(m_keyboardFrame.left() + 2 * s, top, m_keyboardFrame.width() - 4 * s, height);
}

void VXKeySelectorViewController::buildKeyVariationView() {
    const QRectF frame = wheelFrame(0);
    m_keyVariationView = new VXKeyVariationView(frame.size(), m_panel);
    m_keyVariationView->setOrigin(frame.topLeft());
    m_keyVariationView->setDelegate(this);
    m_keyVariationView->setToolTip(tr("Groove variation (Up / Down)"));
    m_keyVariationView->show();
}

void VXKeySelectorViewController::buildBlockTypeView() {
    const QRectF frame = wheelFrame(1);
    m_blockTypeView = new VXBlockTypeView(frame.size(), m_panel);
    m_blockTypeView->setOrigin(frame.topLeft());
    m_blockTypeView->setDelegate(this);
    m_blockTypeView->setEndEnabled(m_endEnabled);
    m_blockTypeView->setToolTip(tr("Block type (Page Up / Page Down)"));
    m_blockTypeView->show();
}

void VXKeySelectorViewController::redrawKeys() {
    if (!m_panel) return;
    // deleteLater keeps the old wheels alive until the event loop runs, so their delegates are
    // cleared first. This has to happen before the build calls overwrite the two pointers.
    for (VXView* old : std::initializer_list<VXView*>{m_keyVariationView, m_blockTypeView}) {
        old->hide();
        old->deleteLater();
    }
    m_keyVariationView->setDelegate(nullptr);
    m_blockTypeView->setDelegate(nullptr);
    buildKeyVariationView();  // turned to variation 0 as it is built
    buildBlockTypeView();
    // The new block-type wheel learns the session's genre only after it has been built.
    m_blockTypeView->updateForGenre(m_service.currentGenre());
}

void VXKeySelectorViewController::setCurrentBlockType(int blockType, int keyVariation) {
    // Wheel reports that arrive while the wheels are turned here are dropped, so the editor is not
    // told of a change it made itself.
    m_ignoreDelegate = true;
    if (m_blockTypeView) m_blockTypeView->setBlockType(blockType);
    if (m_keyVariationView) m_keyVariationView->setKeyVariation(keyVariation);
    m_currentBlockType = blockType;
    m_currentKeyVariation = keyVariation;
    m_ignoreDelegate = false;
}

void VXKeySelectorViewController::setEndEnabled(bool enabled) {
    m_endEnabled = enabled;
    if (m_blockTypeView) m_blockTypeView->setEndEnabled(enabled);
}

bool VXKeySelectorViewController::endEnabled() const {
    // Once the wheel exists, its own flag is the answer; before that, the stored one is.
    return m_blockTypeView ? m_blockTypeView->endEnabled() : m_endEnabled;
}

void VXKeySelectorViewController::keyVariationViewDidSelectKeyVariation(VXKeyVariationView&,
                                                                        int variation) {
    if (m_ignoreDelegate) return;
    m_currentKeyVariation = variation;
    // The key follows the variation: A, B and C are keys 0, 1 and 2.
    if (variation >= 0 && variation <= 2) m_currentKey = variation;
    // The block type sent is whichever the other wheel last settled on or setCurrentBlockType
    // stored. For example, variation 1 reports key 1, variation 1 and that type.
    if (m_delegate)
        m_delegate->keySelectorDidSelectKey(*this, m_currentKey, variation, m_currentBlockType);
}

void VXKeySelectorViewController::blockTypeViewDidSelectBlockType(VXBlockTypeView& view,
                                                                  int blockType) {
    if (m_ignoreDelegate) return;
    m_currentBlockType = blockType;
    // An ending only where the block may end the track; the wheel stays where it was left.
    if (blockType == kBlockTypeEnding && !view.endEnabled()) {
        // The stored type is forced to normal as well, so a later variation report also carries
        // normal rather than the refused ending.
        m_currentBlockType = kBlockTypeNormal;
        blockType = kBlockTypeNormal;
    }
    if (m_delegate)
        m_delegate->keySelectorDidSelectKey(*this, m_currentKey, m_currentKeyVariation, blockType);
}

void VXKeySelectorViewController::setKeysEnabled(bool enabled) {
    m_keysEnabled = enabled;
    // Before loadView the list is empty. installShortcuts reads m_keysEnabled when it creates
    // them, so a setting made early still holds.
    for (QShortcut* shortcut : m_shortcuts) shortcut->setEnabled(enabled);
}

void VXKeySelectorViewController::turnVariation(int direction) {
    // The check sits here as well, so public next and previous calls also do nothing while keys
    // are off.
    if (m_keysEnabled && m_keyVariationView) m_keyVariationView->goToNext(direction);
}

void VXKeySelectorViewController::turnBlockType(int direction) {
    if (m_keysEnabled && m_blockTypeView) m_blockTypeView->goToNext(direction);
}

void VXKeySelectorViewController::installShortcuts() {
    struct Key {
        Qt::Key key;
        void (VXKeySelectorViewController::*action)();
    };
    // Down and Page Down turn their wheel forwards, Up and Page Up backwards, as a mouse wheel
    // rolled towards the user turns it forwards.
    const Key keys[] = {{Qt::Key_Down, &VXKeySelectorViewController::nextVariation},
                        {Qt::Key_Up, &VXKeySelectorViewController::previousVariation},
                        {Qt::Key_PageDown, &VXKeySelectorViewController::nextBlockType},
                        {Qt::Key_PageUp, &VXKeySelectorViewController::previousBlockType}};
    for (const Key& key : keys) {
        // The shortcuts belong to the panel and go with it. WindowShortcut fires whenever the
        // panel's window is active, wherever the focus is inside it.
        auto* shortcut = new QShortcut(QKeySequence(key.key), m_panel);
        shortcut->setContext(Qt::WindowShortcut);
        // Off outside edit mode, so the keys reach whatever else wants them.
        shortcut->setEnabled(m_keysEnabled);
        m_shortcuts.push_back(shortcut);
        // The member pointer is copied into the lambda because `key` refers into a local array
        // that ends when this function returns.
        const auto action = key.action;
        connect(shortcut, &QShortcut::activated, this, [this, action] { (this->*action)(); });
    }
}

}  // namespace korvane
