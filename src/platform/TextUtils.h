#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// True for absent or empty text. thread: any
bool isNilOrEmpty(const std::optional<std::string>& text);
bool isNilOrEmpty(std::string_view text);
bool isNilOrEmpty(const std::string& text);
bool isNilOrEmpty(const char* text);

// "MM:SS:hh": whole minutes (not wrapped at 60), seconds 0-59 and hundredths, truncated.
// Negative times get a leading "-"; NaN reads as zero and huge times saturate. thread: any
std::string summariseTimeInterval(double seconds);

// Replaces each / \ ? % * | " < > with "_" so the text can name a file; other characters,
// multi-byte UTF-8 included, are kept. thread: any
std::string sanitizeFileNameString(std::string_view text);

}  // namespace korvane
