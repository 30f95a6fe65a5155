// The keyboard mapper linked into the terminal's process keeps its window classes while the
// transport switch loads and frees other libraries: several libraries export a WEP of their
// own, and one library's detach must end that library, never the mapper.
#include "kbdlay32.h"

#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* mapper_classes[] = {"QVKeyKeyboard", "QVKeyKeypad", "QVKeyFnList",
                                          "QVKeyCodePage"};

bool mapper_classes_registered(HINSTANCE mapper) {
    for (const char* name : mapper_classes) {
        WNDCLASSA info{};
        if (!GetClassInfoA(mapper, name, &info)) return false;
    }
    return true;
}

TEST(MapperLibrary, KeepsItsClassesWhenOtherLibrariesComeAndGo) {
    // Linked as the terminal links it (the reference keeps the link): the mapper attached
    // before the test began.
    static auto* volatile linked_entry = &WsKeyCreate;
    ASSERT_NE(linked_entry, nullptr);
    HINSTANCE mapper = GetModuleHandleA("KBDLAY32.DLL");
    ASSERT_NE(mapper, nullptr);
    ASSERT_TRUE(mapper_classes_registered(mapper));
    // The libraries the transport switch loads to ask a service, then frees again.
    for (const char* library : {"TNPROT32.DLL", "COMPRT32.DLL", "TRMLNK32.DLL"}) {
        HMODULE module = LoadLibraryA(library);
        ASSERT_NE(module, nullptr) << library;
        FreeLibrary(module);
        EXPECT_TRUE(mapper_classes_registered(mapper)) << "after " << library;
    }
}

} // namespace
