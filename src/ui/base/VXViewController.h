#pragma once

#include <QObject>
#include <QPointer>

#include "ui/base/VXView.h"

namespace korvane {

// A screen: owns one root view, made on first use by `loadView`, and hears when it is shown and
// hidden by whoever presents it (the navigation stack or an overlay). Main thread only.
class VXViewController : public QObject {
    Q_OBJECT
  public:
    explicit VXViewController(QObject* parent = nullptr);
    ~VXViewController() override;

    // The root view, loading it (and running viewDidLoad) on first use.
    VXView* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    // Called by presenters around showing and hiding the view.
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

  signals:
    // Sent by presenters right after viewDidAppear (start-up timing, tests).
    void appeared();

  protected:
    // Makes the root view (a plain VXView by default); subclasses build their views here.
    virtual VXView* loadView();
    virtual void viewDidLoad() {}

  private:
    QPointer<VXView> m_view;
};

}  // namespace korvane
