// The extension a saved file is given, and the extensions a dialog's wildcard offers.
#include <gtest/gtest.h>

#include "files/file_names.h"

using namespace ondaris;

TEST(FileNames, ASaveGetsTheExtensionOfTheChosenKind) {
    struct Case {
        const char* chosen;
        std::vector<std::string> extensions;
        std::size_t preferred;
        const char* written;
    };
    const Case cases[] = {
        {"/home/t/k88a-modbus", {"cfg"}, 0, "/home/t/k88a-modbus.cfg"},
        {"/home/t/k88a-modbus.cfg", {"cfg"}, 0, "/home/t/k88a-modbus.cfg"},
        {"/home/t/SITE.CFG", {"cfg"}, 0, "/home/t/SITE.CFG"},            // the user's letter case stays
        {"/home/t/plan.v2", {"cfg"}, 0, "/home/t/plan.v2.cfg"},          // a dot is no extension of this kind
        {"/home/t/table.cfg", {"csv"}, 0, "/home/t/table.cfg.csv"},
        {"/home/t/site.", {"cfg"}, 0, "/home/t/site.cfg"},
        {"/home/t/.cfg", {"cfg"}, 0, "/home/t/.cfg.cfg"},                // a hidden name, not an extension
        {"/home/t.d/site", {"cfg"}, 0, "/home/t.d/site.cfg"},            // a dot in a folder's name does not count
        {"/home/t/site.toml", {"cfg", "toml"}, 0, "/home/t/site.toml"},  // any kind the dialog offers
        {"/home/t/site", {"cfg", "toml"}, 1, "/home/t/site.toml"},       // the kind chosen in the dialog
        {"/home/t/site", {"cfg", "toml"}, 7, "/home/t/site.cfg"},
        {"/home/t/site", {}, 0, "/home/t/site"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(withFileExtension(c.chosen, c.extensions, c.preferred), std::filesystem::path(c.written));
    }
}

TEST(FileNames, TheWildcardNamesTheKinds) {
    EXPECT_EQ(wildcardExtensions("cfg files (*.cfg)|*.cfg"), std::vector<std::string>{"cfg"});
    EXPECT_EQ(wildcardExtensions("cfg files (*.cfg)|*.cfg|toml files (*.toml)|*.toml"),
              (std::vector<std::string>{"cfg", "toml"}));
    EXPECT_EQ(wildcardExtensions("PNG pictures (*.png)|*.png;*.PNG"), std::vector<std::string>{"png"});
    EXPECT_EQ(wildcardExtensions("*.csv"), std::vector<std::string>{"csv"});
    EXPECT_TRUE(wildcardExtensions("All files (*.*)|*.*").empty());
    EXPECT_TRUE(wildcardExtensions("All files|*").empty());
    EXPECT_TRUE(wildcardExtensions("").empty());
}
