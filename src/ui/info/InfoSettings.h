#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace korvane {

class UserSettings;

// The settings that hold every outward address of the info screens. None has a built-in value:
// a link whose setting is unset or empty is shown disabled. Main thread only.
namespace InfoSettings {

inline constexpr const char* kWebsiteAddressKey = "Korvane_WebsiteAddress";
inline constexpr const char* kRateAddressKey = "Korvane_RateAddress";
// Shared with the track editor's join button.
inline constexpr const char* kJoinAddressKey = "Korvane_JoinAddress";
inline constexpr const char* kLoopsAddressKey = "Korvane_LoopsAddress";
inline constexpr const char* kOnlineHelpAddressKey = "Korvane_OnlineHelpAddress";
inline constexpr const char* kNewReleasesAddressKey = "Korvane_NewReleasesAddress";
inline constexpr const char* kFacebookAddressKey = "Korvane_FacebookAddress";
inline constexpr const char* kTwitterAddressKey = "Korvane_TwitterAddress";
inline constexpr const char* kSupportEmailKey = "Korvane_SupportEmail";

// The address under `key`; an invalid or empty one reads as empty.
QUrl address(const UserSettings* settings, const char* key);
// The support address as a mailto: address, empty unless it looks like one mailbox (so that
// nothing in it can reach the mail helper as an option).
QUrl supportMail(const UserSettings* settings);

// The platform's open-address operation; the desktop's default handler when `open` is empty.
void openAddress(const std::function<void(const QUrl&)>& open, const QUrl& url);

}  // namespace InfoSettings

}  // namespace korvane
