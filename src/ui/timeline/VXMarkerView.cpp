/*
 * Shows a bar comment as cached drawn text and, on a tap, lays a frameless QLineEdit over the view
 * so it can be edited in place. beginEditing creates that editor and hooks up its validator, its
 * key filter and its editingFinished signal. endEditing copies the editor's text back into m_text,
 * unhooks the editor and schedules its deletion, so the view is editing exactly while m_editor is
 * set. Every proposed text passes through DelegateValidator to the delegate, and paint draws
 * nothing while the editor is present.
 */
#include "ui/timeline/VXMarkerView.h"

#include <QHashFunctions>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/StripTouch.h"
#include "ui/timeline/VXMarkerViewDelegate.h"

namespace korvane {
namespace {

// Puts every change of the line edit to the field's delegate.
class DelegateValidator : public QValidator {
  public:
    // Keeps the view rather than its delegate, and validate looks the delegate up on each call, so
    // a delegate set after editing began is still asked.
    DelegateValidator(VXMarkerView* field, QObject* parent) : QValidator(parent), m_field(field) {}

    // Acceptable lets QLineEdit apply the edit; Invalid makes it drop the keystroke or insert and
    // leave the text as it was. With no delegate, every edit is accepted. The cursor position is
    // ignored.
    State validate(QString& input, int&) const override {
        VXMarkerViewDelegate* delegate = m_field->delegate();
        if (!delegate || delegate->textFieldShouldChange(*m_field, input)) return Acceptable;
        return Invalid;
    }

  private:
    VXMarkerView* m_field;
};

// Used both for the drawn text and for the editor's geometry, so the editor covers exactly where
// the text was. A 120×27 view gives a 116×21 area at (2, 3).
constexpr double kInsetX = 2.0;
constexpr double kInsetY = 3.0;

}  // namespace

QSizeF VXMarkerView::defaultSize() {
    return LayoutEngine::isTablet() ? QSizeF(240, 54) : QSizeF(120, 27);
}

VXMarkerView::VXMarkerView(QWidget* parent) : VXView(parent) {
    resize(defaultSize().toSize());
    addGesture(VXGestureKind::Tap,
               [this](VXGestureRecognizer&, const VXGesture&) { beginEditing(); });
}

// Sizing and the tap gesture come from the delegating constructor; the title is stored directly,
// without a repaint.
VXMarkerView::VXMarkerView(const QString& title, QWidget* parent) : VXMarkerView(parent) {
    m_text = title;
}

// An equal text returns early and skips the repaint. While editing, the new text is pushed into
// the editor as well, because endEditing later takes the editor's text as the result.
void VXMarkerView::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    if (m_editor) m_editor->setText(text);
    update();
}

// Already editing returns true without asking the delegate again; a refusal leaves the view drawn
// as text.
bool VXMarkerView::beginEditing() {
    if (m_editor) return true;
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(*this)) return false;
    auto* editor = new QLineEdit(this);
    m_editor = editor;
    editor->setFrame(false);
    editor->setFont(VXFonts::dinCondBold(30, 18));
    // The text is set before the validator is installed, so the current comment is never put to
    // the delegate.
    editor->setText(m_text);
    editor->setAccessibleName(accessibleName());
    editor->setStyleSheet(QStringLiteral(
        "QLineEdit { color: white; background: rgba(255, 168, 46, 40); border: none;"
        " border-bottom: 2px solid #ffa82e; selection-background-color: #ffa82e; }"));
    // Parented to the editor, so it is destroyed together with it.
    editor->setValidator(new DelegateValidator(this, editor));
    // Keys reach eventFilter before the editor sees them.
    editor->installEventFilter(this);
    // editingFinished fires on Return and on loss of focus, so both end editing and keep the text.
    connect(editor, &QLineEdit::editingFinished, this, &VXMarkerView::endEditing);
    placeEditor();
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
    // With the whole comment selected, the first key typed replaces it.
    editor->selectAll();
    update();
    // Reported last, once the editor is shown and focused.
    if (m_delegate) m_delegate->textFieldDidBeginEditing(*this);
    return true;
}

// m_editor is cleared and the signal is disconnected before focus is dropped, so an
// editingFinished raised by losing focus cannot call back in. A second call finds no editor and
// returns.
void VXMarkerView::endEditing() {
    if (!m_editor) return;
    QPointer<QLineEdit> editor = m_editor;
    m_editor = nullptr;
    m_text = editor->text();
    editor->disconnect(this);
    editor->removeEventFilter(this);
    // The keys go back to the screen at once: a hidden field inside the scaled stage would
    // otherwise keep them until it is deleted.
    editor->clearFocus();
    editor->hide();
    // Deleted later rather than at once, because this can run inside the editor's own signal or
    // key handling.
    editor->deleteLater();
    update();
    // Reported after m_text holds the final text, so the delegate can read it from the field.
    if (m_delegate) m_delegate->textFieldDidEndEditing(*this);
}

bool VXMarkerView::typeText(const QString& text) {
    if (!m_editor) return false;
    const QString before = m_editor->text();
    m_editor->insert(text);
    // The insert goes through the validator, so a refused edit leaves the text unchanged and
    // yields false; an empty insert counts as success.
    return m_editor->text() != before || text.isEmpty();
}

// Only Ctrl, Alt and Meta make a key non-plain, so Shift+letter still counts as typing.
bool VXMarkerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editor) return VXView::eventFilter(watched, event);
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain =
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (event->type() == QEvent::ShortcutOverride) {
        // Every plain key belongs to the comment being typed (Esc and the arrows too), never to
        // the screen's single-key shortcuts.
        if (!plain) return false;
        // Accepting ShortcutOverride stops the window from treating the key as a shortcut; the key
        // then arrives here again as a KeyPress.
        event->accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        // Esc leaves the comment as it was.
        m_editor->setText(m_text);
        endEditing();
        return true;
    }
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // Comments are typed bar after bar without a mouse.
        const int direction = key->key() == Qt::Key_Tab ? 1 : -1;
        // Ends this field, reporting textFieldDidEndEditing, before the neighbour is asked to take
        // over. Returning true keeps Tab from moving focus on its own.
        endEditing();
        if (m_delegate) m_delegate->textFieldWantsNeighbour(*this, direction);
        return true;
    }
    // Every other key goes on to the editor.
    return false;
}

// Runs when the editor is created and on each resize, keeping it over the text area.
void VXMarkerView::placeEditor() {
    if (m_editor)
        m_editor->setGeometry(
            QRectF(rect()).adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY).toRect());
}

void VXMarkerView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    placeEditor();
}

bool VXMarkerView::pointerEvent(const VXPointerEvent& event) {
    if (offerTouchToStrip(this, event)) {
        // Once offerTouchToStrip takes the touch, the recognizers are cancelled so that the same
        // touch cannot also end as a tap that opens the editor.
        for (VXGestureRecognizer* g : gestures()) g->cancel();
        return true;
    }
    return VXView::pointerEvent(event);
}

void VXMarkerView::paint(QPainter& painter) {
    if (m_editor) return;
    // The face cache is keyed on the text's hash, so a new comment repaints the face and an
    // unchanged one reuses it.
    m_face.draw(painter, size(), qHash(m_text), [this](QPainter& face) { paintFace(face); });
}

void VXMarkerView::paintFace(QPainter& painter) const {
    const QRectF area = QRectF(rect()).adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    if (m_text.isEmpty()) {
        // A faint line says a comment can go here.
        painter.setPen(QPen(QColor(255, 255, 255, 30), 1.0, Qt::DotLine));
        painter.drawLine(QPointF(area.left() + 2, area.bottom() - 2),
                         QPointF(area.right() - 2, area.bottom() - 2));
        return;
    }
    painter.setFont(VXFonts::dinCondBold(30, 18));
    painter.setPen(VXStagePalette::accent());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

}  // namespace korvane
