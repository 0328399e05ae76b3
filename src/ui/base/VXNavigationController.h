#pragma once

#include <QObject>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXImageView;
class VXViewController;

// The stack of full screens on the stage, with "Background.png" behind every one of them.
// Pushing and popping cross-fade over 0.3 s instead of sliding. Owns the screens it holds.
// Main thread only.
class VXNavigationController : public QObject {
    Q_OBJECT
  public:
    static constexpr double kFadeSeconds = 0.3;

    // `stage` is the view the screens fill; `root` becomes the bottom of the stack.
    VXNavigationController(VXView* stage, VXViewController* root);
    ~VXNavigationController() override;

    // The application's screen stack (the first one made and still alive), for screens that
    // push or present others; none in tests that build a bare screen.
    static VXNavigationController* instance();

    void pushFadeViewController(VXViewController* controller);
    void popFadeViewController();

    VXViewController* topViewController() const;
    const std::vector<VXViewController*>& viewControllers() const { return m_stack; }
    VXView* stage() const { return m_stage; }
    // "Background.png" behind the screens; hidden where the window draws it across its whole
    // area instead.
    VXImageView* backgroundView() const { return m_background; }

  private:
    void transition(VXViewController* from, VXViewController* to, bool removeFrom);

    VXView* m_stage;
    VXImageView* m_background;
    std::vector<VXViewController*> m_stack;
};

}  // namespace korvane
