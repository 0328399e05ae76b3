#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace korvane {

// A fresh folder under the system temp dir for one test, removed with its contents at the end.
class DocumentTestFolder {
  public:
    DocumentTestFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "korvane-documents-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~DocumentTestFolder() {
        std::error_code error;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    DocumentTestFolder(const DocumentTestFolder&) = delete;
    DocumentTestFolder& operator=(const DocumentTestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes `bytes` to `name` inside the folder and returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::filesystem::path m_path;
};

}  // namespace korvane
