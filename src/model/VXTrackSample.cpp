/*
 * Describes a demo track document and resolves its path inside the resources folder on each call.
 */
#include "VXTrackSample.h"

#include <system_error>
#include <utility>

#include "model/ContentLayout.h"

namespace korvane {

VXTrackSample::VXTrackSample(std::string title, std::string fileName,
                             std::filesystem::path resources)
    : m_title(std::move(title)),
      m_fileName(std::move(fileName)),
      m_resources(std::move(resources)) {}

std::optional<std::filesystem::path> VXTrackSample::fullPath() const {
    std::filesystem::path path = ContentLayout::demoPath(m_resources, m_fileName);
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into nothing instead of an
    // exception; a directory also yields nothing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace korvane
