/*
 * Opens a folder dialog as a real top-level window and narrows its answer down to one existing
 * absolute local folder. dialogParentFor climbs out of a graphics scene to the window of the view
 * showing it. choose starts the dialog in startFolder and checks the answer with isUsableFolder.
 */
#include "ui/files/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QStandardPaths>
#include <QUrl>

namespace korvane::folderchooser {

QWidget* dialogParentFor(QWidget* view) {
    if (!view) return nullptr;
    QWidget* top = view->window();
    // A widget on the stage is a window only inside the scene; a dialog parented there would
    // be drawn into the scene too.
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
        if (const QGraphicsScene* scene = proxy->scene()) {
            const QList<QGraphicsView*> views = scene->views();
            // The first view showing the scene supplies the real window. A scene with no views, or
            // a proxy in no scene, gives no parent, so the dialog opens unparented.
            if (!views.isEmpty()) return views.first()->window();
        }
        return nullptr;
    }
    return top;
}

QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is reported, or when the folder it
    // names does not exist.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool isUsableFolder(const QString& folder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && info.isDir();
}

QString choose(QWidget* from, const QString& title) {
    QFileDialog dialog(dialogParentFor(from), title, startFolder());
    dialog.setObjectName(QStringLiteral("folderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::WindowModal);
    // exec blocks in a local event loop until the dialog closes. Anything but Accepted counts as a
    // cancel and returns an empty string.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QList<QUrl> chosen = dialog.selectedUrls();
    // More than one selection, or a URL that is not a local file, counts as no answer.
    if (chosen.size() != 1 || !chosen.first().isLocalFile()) return {};
    const QString folder = chosen.first().toLocalFile();
    // cleanPath drops a trailing separator and resolves . and .. parts, so /home/u/Music/ becomes
    // /home/u/Music.
    return isUsableFolder(folder) ? QDir::cleanPath(folder) : QString();
}

}  // namespace korvane::folderchooser
