#pragma once

#include <sys/mount.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvane::testing {

// A tmpfs of a few kilobytes mounted on a new folder, so writes run out of space for real.
// Mounting needs root (outside a user namespace); `mounted()` says whether it worked, and a
// test that needs it skips otherwise. Unmounted again when it goes.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& folder, std::size_t kilobytes) : m_folder(folder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::filesystem::path& path() const { return m_folder; }

  private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

}  // namespace korvane::testing
