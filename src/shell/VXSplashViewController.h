#pragma once

#include <functional>

#include "ui/base/VXViewController.h"

namespace korvane {

// The launch image that stays at the bottom of the screen stack. On its first appearance it
// runs the start-up steps it is given (push the editor, initialise the data, connect the hub).
// Main thread only.
class VXSplashViewController : public VXViewController {
    Q_OBJECT
  public:
    explicit VXSplashViewController(std::function<void()> firstLaunch, QObject* parent = nullptr);

    bool isFirstLaunch() const { return m_isFirstLaunch; }
    void setIsFirstLaunch(bool first) { m_isFirstLaunch = first; }
    // The launch image's name: "2048x2732" on tablets, the screen's native pixel size
    // ("%dx%d", smaller side first) on phones when there is artwork of that name.
    static QString launchImageName();

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;

  private:
    std::function<void()> m_firstLaunch;
    bool m_isFirstLaunch = true;
};

}  // namespace korvane
