#pragma once

#include <QString>

#include "ui/base/VXViewController.h"

class QPdfDocument;
class QPdfView;

namespace korvane {

class VXButton;
class VXLabel;

// The groove guide of a sub-genre shown full screen: the PDF in Qt's viewer on the dark stage,
// all pages in one scrolling column that fits the width at first. Zooms with pinch, Ctrl+wheel,
// the zoom buttons or the +, - and 0 keys; scrolls by finger, wheel, scroll bars and keys.
// The close button and Escape ask the presenter to close it. Main thread only.
class GuideViewController : public VXViewController {
    Q_OBJECT
  public:
    static constexpr double kZoomStep = 1.25;
    static constexpr double kSmallestZoom = 0.25;
    static constexpr double kLargestZoom = 6.0;

    GuideViewController(const QString& path, const QString& title, QObject* parent = nullptr);
    ~GuideViewController() override;

    // False when the file could not be read as a PDF.
    bool isLoaded() const;
    QPdfDocument* document() const { return m_document; }
    QPdfView* pdfView() const { return m_pdfView; }
    // Page shown at the top of the view, from 0.
    int currentPage() const;
    // The zoom the pages are drawn at (1: a point is a point).
    double zoomFactor() const;

    void zoomIn();
    void zoomOut();
    // Back to the page width.
    void zoomToFit();
    void setZoom(double factor);
    void close();

    void viewDidAppear() override;

  signals:
    void closeRequested();

  protected:
    VXView* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layout();
    void refreshPageLabel();

    QString m_path;
    QString m_title;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_pdfView = nullptr;
    VXView* m_root = nullptr;
    VXLabel* m_titleLabel = nullptr;
    VXLabel* m_pageLabel = nullptr;
    VXButton* m_closeButton = nullptr;
    VXButton* m_zoomInButton = nullptr;
    VXButton* m_zoomOutButton = nullptr;
    double m_pinchStartZoom = 1.0;
};

}  // namespace korvane
