// The wizard INI search, against the start-up rules worked by hand.
#include "files/wizard_startup.h"

#include <gtest/gtest.h>

#include <set>

using namespace regwiz;

TEST(WizardStartup, TheWizardIniDecidesTheBaseDirectory) {
    std::set<std::string> files;
    // Captures the set by reference, so each reassignment of files below changes what the search
    // finds without touching a disk.
    auto usable = [&](const std::string& path) { return files.count(path) > 0; };

    files = {"C:\\WIZ\\OWN.INI", "C:\\PROG\\MARLOWEN.INI"};
    auto in_data = locate_wizard_ini("C:\\WIZ", "C:\\PROG", "OWN.INI", usable);
    ASSERT_TRUE(in_data);
    EXPECT_EQ(in_data->base_directory, "C:\\WIZ\\");
    EXPECT_TRUE(in_data->in_data_directory);

    files = {"C:\\PROG\\MARLOWEN.INI", "C:\\PROG\\OWN.INI"};
    auto in_home = locate_wizard_ini("C:\\WIZ", "C:\\PROG", "OWN.INI", usable);
    ASSERT_TRUE(in_home);
    EXPECT_EQ(in_home->path, "C:\\PROG\\MARLOWEN.INI")
        << "the program directory has the fixed name";
    EXPECT_EQ(in_home->base_directory, "C:\\PROG\\");

    // The data directory already ends in a backslash; adding another would ask for
    // C:\\MARLOWEN.INI with two, which is not in the set.
    files = {"C:\\MARLOWEN.INI"};
    auto root = locate_wizard_ini("C:\\", "C:\\PROG", "MARLOWEN.INI", usable);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->base_directory, "C:\\");

    // OWN.INI counts only in the data directory, so a copy in the program directory alone still
    // ends in the error.
    files = {"C:\\PROG\\OWN.INI"};
    auto missing = locate_wizard_ini("C:\\WIZ", "C:\\PROG", "OWN.INI", usable);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Error: .INI file not found");
}
