#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The folders everything is read from and written to. Each can be pointed elsewhere by an
// environment variable (KORVANE_RESOURCES_DIR, …) or a command-line option (--resources DIR, …)
// so tests and users run in a scratch folder.
struct StorageRoots {
    std::filesystem::path resources;  // shipped content, read-only
    std::filesystem::path library;    // installed genres under Genres/, the autosave
    std::filesystem::path documents;  // saved track documents
    std::filesystem::path temp;       // recordings and renderings
    std::filesystem::path config;     // user settings

    // Platform defaults (XDG folders), then the environment variables. thread: any
    static StorageRoots fromEnvironment();

    // Takes the root options out of `args` (argv without the program name) and applies them.
    // Returns an error text for an option without its folder. thread: any
    std::optional<std::string> applyOptions(std::vector<std::string>& args);

    // Creates the writable roots that do not exist yet; errors are ignored. thread: any
    void createWritableFolders() const;
};

}  // namespace korvane
