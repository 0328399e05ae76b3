#include "ui/base/VXViewController.h"

namespace korvane {

VXViewController::VXViewController(QObject* parent) : QObject(parent) {}

VXViewController::~VXViewController() {
    // A view not adopted by a parent widget belongs to its controller.
    if (m_view && !m_view->parentWidget()) delete m_view.data();
}

VXView* VXViewController::view() {
    if (!m_view) {
        m_view = loadView();
        viewDidLoad();
    }
    return m_view;
}

VXView* VXViewController::loadView() { return new VXView(); }

}  // namespace korvane
