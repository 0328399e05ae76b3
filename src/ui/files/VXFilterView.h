#pragma once

#include <QString>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;
class VXFilterView;

// Told when the chooser's value changes.
class VXFilterDelegate {
  public:
    virtual void filterTypeChanged(VXFilterView* filter) = 0;

  protected:
    ~VXFilterDelegate() = default;
};

// A segmented chooser: equal segments side by side with rounded ends, the chosen one lit.
// Left and Right move the choice when it holds the focus. Main thread only.
class VXFilterView : public VXView {
    Q_OBJECT
  public:
    // The values and their labels.
    enum Filter : int { kSavedTracks = 0, kRecordings = 1, kKvFile = 2, kAudioOnly = 3, kBoth = 4 };
    static QString labelFor(int filter);

    // Selects the first value and tells the delegate at once.
    VXFilterView(VXFilterDelegate* delegate, const std::vector<int>& filters, QWidget* parent);

    int filterType() const { return m_filterType; }
    void setFilterType(int filter);
    VXButton* segment(int filter) const;
    const std::vector<int>& filters() const { return m_filters; }

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void filterSelected(int filter);

    VXFilterDelegate* m_delegate;
    std::vector<int> m_filters;
    std::vector<VXButton*> m_segments;
    std::vector<double> m_lit;  // each segment's background opacity, animated
    int m_filterType = -1;
};

}  // namespace korvane
