/*
 * Tests StorageRoots, which takes folders from KORVANE_* and XDG environment variables, then lets
 * command-line options override them and strips those options from the argument list. An option
 * with no folder gives an error message instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/StorageRoots.h"

namespace korvane {
namespace {

TEST(StorageRoots, EnvironmentThenOptionsOverrideDefaults) {
    ::setenv("KORVANE_LIBRARY_DIR", "/tmp/lib-from-env", 1);
    ::setenv("KORVANE_TEMP_DIR", "/tmp/temp-from-env", 1);
    // fromEnvironment reads the variables at the time of the call, so unsetting them afterwards
    // leaves roots unchanged.
    StorageRoots roots = StorageRoots::fromEnvironment();
    ::unsetenv("KORVANE_LIBRARY_DIR");
    ::unsetenv("KORVANE_TEMP_DIR");
    EXPECT_EQ(roots.library, "/tmp/lib-from-env");

    // A folder may follow its option as the next argument or after =. applyOptions removes both
    // forms, keeps the other arguments in order and returns nullopt on success, and temp keeps its
    // environment value because no --temp is given.
    std::vector<std::string> args{"--library", "/a",          "catalogue", "--documents=/d",
                                  "--json",    "--resources", "/r"};
    EXPECT_EQ(roots.applyOptions(args), std::nullopt);
    EXPECT_EQ(args, (std::vector<std::string>{"catalogue", "--json"}));
    EXPECT_EQ(roots.library, "/a");
    EXPECT_EQ(roots.documents, "/d");
    EXPECT_EQ(roots.resources, "/r");
    EXPECT_EQ(roots.temp, "/tmp/temp-from-env");
}

TEST(StorageRoots, OptionWithoutFolderIsAnError) {
    StorageRoots roots = StorageRoots::fromEnvironment();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--config"}, std::vector<std::string>{"--temp="}}) {
        auto error = roots.applyOptions(args);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("needs a folder"), std::string::npos);
    }
}

TEST(StorageRoots, DefaultsFollowXdgFolders) {
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    ::setenv("XDG_DOCUMENTS_DIR", "/xdg/docs", 1);
    const StorageRoots roots = StorageRoots::fromEnvironment();
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    // The library and config roots add a lowercase subfolder to their XDG folder, while documents
    // adds a capitalised one.
    EXPECT_EQ(roots.library, "/xdg/data/korvane");
    EXPECT_EQ(roots.config, "/xdg/config/korvane");
    EXPECT_EQ(roots.documents, "/xdg/docs/Korvane");
}

}  // namespace
}  // namespace korvane
