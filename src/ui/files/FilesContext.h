#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace korvane {

class AnalyticsLog;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class UserSettings;
class VXAudioService;
class VXBackingTrackService;
class VXView;

// What the open, save, share and recording panels work with: the core, the screen they cover,
// and the desktop's ways out (browser, folder chooser, mail program), which tests replace.
struct FilesContext {
    VXBackingTrackService& service;
    KVAudioEngine& engine;
    RunLoop& loop;
    NotificationCenter& notifications;
    AnalyticsLog* analytics = nullptr;
    UserSettings* settings = nullptr;  // the store page address used in e-mail bodies
    VXAudioService* sounds = nullptr;  // auditions; without one the play buttons do nothing
    // The editor's view: alerts, the progress ring, the share sheet and mail hand-offs live on
    // it, since a panel closes before they finish.
    VXView* host = nullptr;
    // Opens a file or folder address; the desktop's default application when empty.
    std::function<void(const QUrl&)> openUrl = {};
    // Asks for a folder to copy `file` into; an empty answer cancels. A folder dialog when empty.
    std::function<QString(const QString& file)> chooseFolder = {};
    // The mail program, found on PATH.
    QString mailProgram = QStringLiteral("xdg-email");
};

// The setting holding the address of the application's store page.
inline constexpr const char* kStorePageAddressKey = "Korvane_StorePageAddress";
// The application title used in e-mail subjects and bodies.
inline constexpr const char* kApplicationTitle = "Korvane - Drums Vol. 1";

}  // namespace korvane
