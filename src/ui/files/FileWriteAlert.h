#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace korvane {

class VXView;

// The one-button alert for a file that could not be written: names the file and the cause
// ("No space left on device") and says what was kept. Main thread only.
void showFileWriteAlert(VXView* host, const QString& title, const std::filesystem::path& file,
                        const std::string& cause, const QString& kept);

}  // namespace korvane
