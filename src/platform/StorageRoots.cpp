/*
 * Works out the folders the program reads and writes. `fromEnvironment` gives each root an
 * XDG-style default, then lets the KORVANE_* variables listed in `kBindings` replace it.
 * `applyOptions` can then replace roots again from command-line options, using the same table.
 * Unset and empty variables are treated alike throughout. `createWritableFolders` creates every
 * root except `resources`.
 */
#include "StorageRoots.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>

namespace korvane {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so it never yields an empty path.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

// The system's temporary folder. Unlike temp_directory_path this never throws: a TMPDIR that
// names no folder falls back to /tmp, so it cannot break every command.
fs::path systemTemporaryFolder() {
    if (auto dir = env("TMPDIR")) {
        std::error_code error;
        if (fs::is_directory(*dir, error)) return *dir;
    }
    return "/tmp";
}

// Without HOME, the temporary folder stands in as home.
fs::path home() { return env("HOME").value_or(systemTemporaryFolder()); }

fs::path xdg(const char* variable, const char* fallbackBelowHome) {
    return env(variable).value_or(home() / fallbackBelowHome);
}

// XDG_DOCUMENTS_DIR normally lives in user-dirs.dirs rather than the environment.
fs::path documentsFolder() {
    if (auto dir = env("XDG_DOCUMENTS_DIR")) return *dir;
    std::ifstream dirs(xdg("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(dirs, line)) {
        // The prefix test runs first, so `back()` is never taken on an empty line. A matching line
        // such as XDG_DOCUMENTS_DIR="$HOME/Docs" yields $HOME/Docs.
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // Drops the five characters of "$HOME", so "$HOME/Docs" becomes the home folder followed
        // by "/Docs".
        if (value.rfind("$HOME", 0) == 0) value = home().string() + value.substr(5);
        if (!value.empty()) return value;
    }
    return home() / "Documents";
}

// Ties an option and a variable to a pointer-to-member of `StorageRoots`, so one table drives both
// the environment and the command line.
struct RootBinding {
    const char* option;
    const char* variable;
    fs::path StorageRoots::*member;
};

constexpr std::array kBindings{
    RootBinding{"--resources", "KORVANE_RESOURCES_DIR", &StorageRoots::resources},
    RootBinding{"--library", "KORVANE_LIBRARY_DIR", &StorageRoots::library},
    RootBinding{"--documents", "KORVANE_DOCUMENTS_DIR", &StorageRoots::documents},
    RootBinding{"--temp", "KORVANE_TEMP_DIR", &StorageRoots::temp},
    RootBinding{"--config", "KORVANE_CONFIG_DIR", &StorageRoots::config},
};

}  // namespace

StorageRoots StorageRoots::fromEnvironment() {
    StorageRoots roots;
    // The resources default comes from a build-time macro.
    roots.resources = KORVANE_DEFAULT_RESOURCES_DIR;
    roots.library = xdg("XDG_DATA_HOME", ".local/share") / "korvane";
    roots.documents = documentsFolder() / "Korvane";
    roots.temp = systemTemporaryFolder() / "korvane";
    roots.config = xdg("XDG_CONFIG_HOME", ".config") / "korvane";
    for (const auto& binding : kBindings) {
        // A set variable replaces the default through the pointer-to-member.
        if (auto dir = env(binding.variable)) roots.*binding.member = *dir;
    }
    return roots;
}

std::optional<std::string> StorageRoots::applyOptions(std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const RootBinding* match = nullptr;
        std::optional<std::string> inlineValue;
        // Both the split form "--temp DIR" and the joined form "--temp=DIR" are recognised.
        for (const auto& binding : kBindings) {
            const std::string option = binding.option;
            if (args[i] == option) {
                match = &binding;
            } else if (args[i].rfind(option + "=", 0) == 0) {
                match = &binding;
                inlineValue = args[i].substr(option.size() + 1);
            }
        }
        if (match == nullptr) {
            // Arguments that are not root options are kept in their order.
            rest.push_back(std::move(args[i]));
            continue;
        }
        if (!inlineValue) {
            // An option given as the last argument has no folder after it.
            if (i + 1 >= args.size()) return std::string(match->option) + " needs a folder";
            inlineValue = args[++i];
        }
        // An empty folder, as in "--temp=", is an error too.
        if (inlineValue->empty()) return std::string(match->option) + " needs a folder";
        this->*match->member = *inlineValue;
    }
    // `args` now holds only the arguments this method did not consume.
    args = std::move(rest);
    return std::nullopt;
}

void StorageRoots::createWritableFolders() const {
    std::error_code ignored;
    // `resources` is left out because it is read-only. Creation errors go to `ignored`, so this
    // never throws.
    for (const auto* dir : {&library, &documents, &temp, &config}) {
        fs::create_directories(*dir, ignored);
    }
}

}  // namespace korvane
