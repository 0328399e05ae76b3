#pragma once

#include "ui/base/VXView.h"

class QVariantAnimation;

namespace korvane {

class VXNewSequenceDividerDelegate;

// The pulsing marker at the insertion point: a bar with an arrow above and below that move
// apart and together while it runs. Type 1 adds a block, type 2 pastes. Tapping it reports
// `dividerDidDismiss`. Main thread only, so the running flag needs no lock here.
class VXNewSequenceDividerView : public VXView {
    Q_OBJECT
  public:
    static constexpr int kAdd = 1;
    static constexpr int kPaste = 2;

    explicit VXNewSequenceDividerView(int type, QWidget* parent = nullptr);

    void setDelegate(VXNewSequenceDividerDelegate* delegate) { m_delegate = delegate; }
    void setFunctionType(int type);
    int functionType() const { return m_functionType; }
    // Starts the pulse unless already running; `stop` lets the current pulse finish.
    void start();
    void stop() { m_isRunning = false; }
    bool isRunning() const { return m_isRunning; }
    void dismiss();

    double normalHeight() const { return m_normalHeight; }
    double expandedHeight() const { return m_expandedHeight; }
    // Height of the arrows' container now (normal … expanded).
    double containerHeight() const { return m_containerHeight; }

  protected:
    void paint(QPainter& painter) override;

  private:
    void pulse();

    VXNewSequenceDividerDelegate* m_delegate = nullptr;
    int m_functionType = kAdd;
    double m_normalHeight = 0.0;
    double m_expandedHeight = 0.0;
    double m_containerHeight = 0.0;
    bool m_isRunning = false;
    bool m_animationInProgress = false;
};

}  // namespace korvane
