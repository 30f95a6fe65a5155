// Atoms: case-blind string atoms with reference counts, integer atoms as Win32 reads them,
// name truncation, and global atoms shared with another process of the desktop.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct AtomFunctions {
    const char* label;
    ATOM (*add)(LPCSTR);
    ATOM (*find)(LPCSTR);
    UINT (*name)(ATOM, LPSTR, int);
    ATOM (*remove)(ATOM);
};

void PrintTo(const AtomFunctions& f, std::ostream* os) {
    *os << f.label;
}

class Atoms : public ::testing::TestWithParam<AtomFunctions> {};

TEST_P(Atoms, StringAtomsAreCaseBlindAndCounted) {
    const AtomFunctions& f = GetParam();
    ATOM a = f.add("PrintQueue");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(f.add("PRINTQUEUE"), a);
    EXPECT_EQ(f.find("printqueue"), a);
    char name[64];
    EXPECT_EQ(f.name(a, name, sizeof name), 10u);
    EXPECT_STREQ(name, "PrintQueue"); // the first spelling is kept
    EXPECT_EQ(f.name(a, name, 6), 5u);
    EXPECT_STREQ(name, "Print");

    EXPECT_EQ(f.remove(a), 0);
    EXPECT_EQ(f.find("PrintQueue"), a); // one reference left
    EXPECT_EQ(f.remove(a), 0);
    SetLastError(0);
    EXPECT_EQ(f.find("PrintQueue"), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(f.remove(a), a); // failure returns the atom
    EXPECT_EQ(f.name(a, name, sizeof name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_P(Atoms, IntegerAtomsAndBadNames) {
    const AtomFunctions& f = GetParam();
    struct Case {
        LPCSTR text;
        ATOM expected;
    } cases[] = {
        {MAKEINTATOM(123), 123}, {"#123", 123}, {"#49151", 0xBFFF},  {MAKEINTATOM(0xC000), 0},
        {"#49152", 0},           {"#0", 0},     {MAKEINTATOM(0), 0}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.add(c.text), c.expected);
        EXPECT_EQ(f.find(c.text), c.expected);
    }
    char name[16];
    EXPECT_EQ(f.name(123, name, sizeof name), 4u);
    EXPECT_STREQ(name, "#123");
    EXPECT_EQ(f.remove(123), 0);

    ATOM not_integer = f.add("#12a"); // only digits make an integer atom
    EXPECT_GE(not_integer, 0xC000);
    f.remove(not_integer);

    std::string longest(255, 'n');
    ATOM a = f.add(longest.c_str());
    EXPECT_NE(a, 0);
    f.remove(a);
    SetLastError(0);
    EXPECT_EQ(f.add(std::string(256, 'n').c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

INSTANTIATE_TEST_SUITE_P(
    LocalAndGlobal, Atoms,
    ::testing::Values(AtomFunctions{"local", AddAtomA, FindAtomA, GetAtomNameA, DeleteAtom},
                      AtomFunctions{"global", GlobalAddAtomA, GlobalFindAtomA, GlobalGetAtomNameA,
                                    GlobalDeleteAtom}),
    [](const ::testing::TestParamInfo<AtomFunctions>& info) { return info.param.label; });

TEST(LocalAtoms, AreNotSeenGlobally) {
    ATOM a = AddAtomA("OnlyHere");
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalFindAtomA("OnlyHere"), 0);
}

KVT_CHILD_MAIN(atom_reader) {
    // Reads the parent's atom by number, deletes it as a receiver does, and adds its own.
    ATOM atom = ATOM(std::stoi(args.at(0)));
    char name[64];
    if (GlobalGetAtomNameA(atom, name, sizeof name) == 0) return 2;
    if (std::string(name) != "QueueName") return 3;
    if (GlobalDeleteAtom(atom) != 0) return 4;
    return GlobalAddAtomA("FromChild") ? 0 : 5;
}

TEST(GlobalAtoms, ASecondProcessSeesAndDeletesThem) {
    ATOM atom = GlobalAddAtomA("QueueName");
    ASSERT_NE(atom, 0);
    ASSERT_EQ(kvt::testing::run_child("atom_reader", {std::to_string(atom)}), 0);
    EXPECT_EQ(GlobalFindAtomA("QueueName"), 0);
    ATOM from_child = GlobalFindAtomA("fromchild");
    EXPECT_NE(from_child, 0); // global atoms outlive the process that added them
    EXPECT_EQ(GlobalDeleteAtom(from_child), 0);
}

} // namespace
