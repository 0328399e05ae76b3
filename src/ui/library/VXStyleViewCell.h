#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>

#include "ui/base/VXView.h"

namespace korvane {

class OptionButton;
class StylePanelScrollView;
class VXButton;
class VXGenreStyleViewCellDelegate;
class VXStyle;

// One style's panel in the genre browser: "Create New" and "Apply Style" at the top right, the
// style's picture with a play control beside it to hear groove A, the demo tracks (one row
// each) and a divider under every panel but the last. Reports through its delegate; drags that
// start on it scroll the column of panels. Main thread only.
class VXStyleViewCell : public VXView {
    Q_OBJECT
  public:
    static constexpr const char* kReuseIdentifier = "VXStyleViewCell";

    VXStyleViewCell(const QString& reuseIdentifier, VXGenreStyleViewCellDelegate* delegate,
                    QWidget* parent);

    void setupWithStyle(const VXStyle* style, bool isLastCell);
    // The style's picture as the browser loaded it.
    void setPicture(const QPixmap& picture);
    // Shown while this panel's groove A plays.
    void setAuditioning(bool playing);
    bool isAuditioning() const { return m_auditioning; }
    // Drawn with a focus ring while the keys point at this panel.
    void setKeyFocus(bool focus);
    // Drags on the panel move this column.
    void setScrollView(StylePanelScrollView* scroll) { m_scroll = scroll; }

    const VXStyle* style() const { return m_style; }
    const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    bool isDividerHidden() const { return m_isLastCell; }
    // Every panel has this height (that of a panel for the first style of a sub-genre).
    static double panelHeight();

    // Controls and places, for keys and tests.
    VXButton* applyButton() const;
    VXButton* createButton() const;
    VXButton* auditionButton() const { return m_auditionButton; }
    QRectF pictureRect() const { return m_pictureRect; }
    QRectF demoRowRect(int index) const;
    int demoCount() const;
    // Taps the demo row as a finger would.
    void selectDemo(int index);

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutControls();
    int demoAt(QPointF point) const;

    QString m_reuseIdentifier;
    VXGenreStyleViewCellDelegate* m_delegate;
    QPointer<StylePanelScrollView> m_scroll;
    const VXStyle* m_style = nullptr;
    bool m_isLastCell = false;
    bool m_auditioning = false;
    bool m_keyFocus = false;
    QPixmap m_picture;
    OptionButton* m_createButton;
    OptionButton* m_applyButton;
    VXButton* m_auditionButton;
    QRectF m_pictureRect;
    QRectF m_demoArea;
    QRectF m_listenText;
    int m_pressedDemo = -1;
    bool m_pressOnPicture = false;
    bool m_scrolling = false;
};

}  // namespace korvane
