// IsUserAdministrator as root, as an unprivileged user, and as an unprivileged member of the
// administrators' group ("sudo"), each in a process of its own with the credentials set.
#include "survey_fixture.h"

#include <cctype>
#include <grp.h>
#include <unistd.h>

using namespace sysprobe_test;

namespace {

constexpr uid_t nobody = 65534;

// Runs the check with uid and gid nobody and the given supplementary groups; the exit code is
// the check's result.
KVT_CHILD_MAIN(check_as_nobody) {
    std::vector<gid_t> groups;
    for (const std::string& name : args) {
        if (const group* g = ::getgrnam(name.c_str()))
            groups.push_back(g->gr_gid);
        else if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
            groups.push_back(gid_t(std::stoul(name)));
    }
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(nobody) != 0 ||
        ::setuid(nobody) != 0)
        return 77;
    return IsUserAdministrator();
}

} // namespace

TEST(Administrator, RootIsAnAdministratorAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to compare root with another user";
    ASSERT_GE(OpenLogFile(log_path), 0);
    EXPECT_EQ(IsUserAdministrator(), 1);
    CloseLogFile(OpenLogFile(log_path));
    char user[256] = "";
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    EXPECT_EQ(log_contents(), "\r\n*** PC-Ombrix Administrator Detection Started ***\r\n\r\n"
                              "    User '" +
                                  std::string(user) +
                                  "' is an Administrator.\r\n\r\n"
                                  "*** PC-Ombrix Administrator Detection Ended ***\r\n");
}

TEST(Administrator, OnlyTheAdministratorsGroupGrantsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to take other credentials";
    if (!::getgrnam("sudo")) GTEST_SKIP() << "this machine has no sudo group";
    EXPECT_EQ(kvt::testing::run_child("check_as_nobody", {}), 0);
    EXPECT_EQ(kvt::testing::run_child("check_as_nobody", {"sudo"}), 1);
    EXPECT_EQ(kvt::testing::run_child("check_as_nobody", {"users", "nogroup"}), 0);
    // Group 544's SID (S-1-22-2-544) ends in the Administrators' number without being it.
    EXPECT_EQ(kvt::testing::run_child("check_as_nobody", {"544"}), 0);
}
