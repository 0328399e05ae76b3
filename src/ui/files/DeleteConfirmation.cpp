/*
 * Builds the "Deleting Track" alert over the host view, styles its second button as the
 * destructive one, and sends the tapped index to one of two optional callbacks.
 */
#include "ui/files/DeleteConfirmation.h"

#include "ui/base/VXAlertView.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {

void askToDelete(VXView* host, std::function<void()> onDelete, std::function<void()> onCancel) {
    auto* alert = new VXAlertView(
        QStringLiteral("Deleting Track"),
        QStringLiteral("Are you sure you want to delete this saved track? This cannot be undone."),
        QStringLiteral("Cancel"), {QStringLiteral("Delete")}, host);
    // Destructive: the warning colour, not the amber of a preferred answer.
    alert->button(1)->setTitleColor(VXStagePalette::alert());
    alert->button(1)->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    // Index 1 is the button styled as destructive above. Every other index goes to onCancel. Both
    // callbacks are moved into the handler, and an empty one is skipped.
    alert->show([onDelete = std::move(onDelete), onCancel = std::move(onCancel)](int index) {
        if (index == 1) {
            if (onDelete) onDelete();
        } else if (onCancel) {
            onCancel();
        }
    });
}

}  // namespace korvane
