#pragma once

#include <QString>

namespace korvane {

class UserSettings;

// The texts of the e-mails the panels compose.
namespace mailtexts {

QString subject();
// "Check out the track I made in …!" with the store page address when one is set.
QString trackBody(const UserSettings* settings);
// The recording panel's body ("…recording I made in …!!").
QString recordingBody(const UserSettings* settings);
QString unavailable();
// The usage phrase for a composer result: "Sent share email", "Failed to share email", …
// `what` is "share email" or "share recording email".
QString resultPhrase(int result, const char* what);

}  // namespace mailtexts
}  // namespace korvane
