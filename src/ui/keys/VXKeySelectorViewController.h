#pragma once

#include <memory>
#include <vector>

#include "ui/base/VXViewController.h"
#include "ui/keys/VXBlockTypeDelegate.h"
#include "ui/keys/VXKeyVariationViewDelegate.h"

class QShortcut;

namespace korvane {

class VXBackingTrackService;
class VXBlockTypeView;
class VXImageView;
class VXKeyboardView;
class VXKeySelectorViewControllerDelegate;
class VXKeyVariationView;
class VXTransposeView;

// The panel the track editor shows under the timeline in edit mode: the variation wheel over
// the block-type wheel on their background. Whenever a wheel settles it reports the resulting
// key, variation and block type to its delegate; moves it makes itself are not reported. The
// keyboard strip and the transposition control are built only to measure the panel. With its
// keys switched on, Up / Down turn the variation wheel and Page Up / Page Down the block-type
// wheel, one entry a press, Down and Page Down forwards. Main thread only.
class VXKeySelectorViewController : public VXViewController,
                                    private VXKeyVariationViewDelegate,
                                    private VXBlockTypeDelegate {
    Q_OBJECT
  public:
    // The genre whose block types the wheel offers is the session's, read through the service.
    explicit VXKeySelectorViewController(const VXBackingTrackService& service,
                                         QObject* parent = nullptr);
    ~VXKeySelectorViewController() override;

    void setDelegate(VXKeySelectorViewControllerDelegate* delegate) { m_delegate = delegate; }

    // ---- offered to the track editor ----
    // Stores the key; moves nothing.
    void setCurrentKey(int key) { m_currentKey = key; }
    // Turns both wheels to the block's type and variation, reporting nothing.
    void setCurrentBlockType(int blockType, int keyVariation);
    void setEndEnabled(bool enabled);
    bool endEnabled() const;
    // Rebuilds both wheels for the session's genre (the cadenza rule applies).
    void redrawKeys();
    // The wheel keys act only while this is on (the editor's edit mode).
    void setKeysEnabled(bool enabled);
    bool keysEnabled() const { return m_keysEnabled; }

    // ---- state ----
    int currentKey() const { return m_currentKey; }
    int currentKeyVariation() const { return m_currentKeyVariation; }
    int currentBlockType() const { return m_currentBlockType; }
    bool ignoreDelegate() const { return m_ignoreDelegate; }
    VXKeyVariationView* keyVariationView() const { return m_keyVariationView; }
    VXBlockTypeView* blockTypeView() const { return m_blockTypeView; }
    VXImageView* selectorBackground() const { return m_selectorBackground; }
    const VXKeyboardView* keyboardView() const { return m_keyboardView.get(); }
    const VXTransposeView* transposeView() const { return m_transposeView.get(); }

    // ---- the keys (also the shortcuts') ----
    void nextVariation() { turnVariation(+1); }
    void previousVariation() { turnVariation(-1); }
    void nextBlockType() { turnBlockType(+1); }
    void previousBlockType() { turnBlockType(-1); }

  protected:
    VXView* loadView() override;

  private:
    void keyVariationViewDidSelectKeyVariation(VXKeyVariationView& view, int variation) override;
    void blockTypeViewDidSelectBlockType(VXBlockTypeView& view, int blockType) override;
    void buildKeyVariationView();
    void buildBlockTypeView();
    void turnVariation(int direction);
    void turnBlockType(int direction);
    void installShortcuts();
    QRectF wheelFrame(int row) const;

    const VXBackingTrackService& m_service;
    VXKeySelectorViewControllerDelegate* m_delegate = nullptr;
    int m_currentKey = 0;
    int m_currentKeyVariation = 0;
    int m_currentBlockType = 0;
    bool m_ignoreDelegate = false;
    bool m_keysEnabled = false;
    bool m_endEnabled = true;

    VXView* m_panel = nullptr;
    std::unique_ptr<VXKeyboardView> m_keyboardView;
    std::unique_ptr<VXTransposeView> m_transposeView;
    VXKeyVariationView* m_keyVariationView = nullptr;
    VXBlockTypeView* m_blockTypeView = nullptr;
    VXImageView* m_selectorBackground = nullptr;
    QRectF m_keyboardFrame;  // where the strip lay on the panel
    std::vector<QShortcut*> m_shortcuts;
};

}  // namespace korvane
