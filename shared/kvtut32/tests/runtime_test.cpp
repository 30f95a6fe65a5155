// Run-time loading (language libraries, help paths, Winsock, 3-D controls), the about box, the
// platform detection and the module registry, through KVTUT32's ordinals.
#include "kvtut32_library.h"

#include "testing/about_box.h"
#include "testing/dialog_answer.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/user.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Fixture for the parts of the library that load other modules or show dialogs. The language tests
// lay out directories and settings first and load the library afterwards. The dialog tests
// register an answer before they call the export, because the box is modal: the answer runs while
// the export waits, copies the texts into the test's variables and closes the box, and the checks
// follow once the call returns.
class RuntimeTest : public Kvtut32Test {
  protected:
    // The answers hold the test's own variables: none may outlive it.
    void TearDown() override {
        // Done before the base class unloads the library, and also when a test failed before its
        // box was shown.
        kvt::testing::clear_dialog_answers();
        Kvtut32Test::TearDown();
    }

    // Two language directories; the test library is copied into the second under `name`.
    void with_language_directories(const char* name = nullptr) {
        // LANG1 stays empty, so a file found in LANG2 shows that the search continues past the
        // first directory.
        fs::create_directories(on_c("LANG1"));
        fs::create_directories(on_c("LANG2"));
        if (name)
            fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "libkvtlang.so",
                          on_c(std::string("LANG2/") + name));
        write_local("[Paths]\nLANG_CFG=C:\\LANG1;C:\\LANG2\n");
    }

    static std::string module_file(HMODULE module) {
        std::array<char, 512> path{};
        GetModuleFileName(module, path.data(), DWORD(path.size()));
        return path.data();
    }

    static HGLOBAL host_block(const char* text) {
        // A moveable block is a handle and not a pointer, so it has to be locked to be filled. One
        // byte is added for the terminator. The caller frees the block with GlobalFree.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        return block;
    }
};

TEST_F(RuntimeTest, LanguageLibraryComesFromTheSecondLanguageDirectory) {
    with_language_directories("KVTLANG.DLL");
    ASSERT_TRUE(kv.load());
    HMODULE own = kv.module;
    // The second argument is the module to fall back on. Getting it back means that no language
    // library was loaded, hence the fatal check that the two differ.
    HMODULE found = kv.GetResourcesKVT("KVTLANG.DLL", own);
    ASSERT_NE(found, own);
    // The test library is also available from the program directory, so a valid handle alone would
    // not show which copy was loaded.
    EXPECT_NE(module_file(found).find("LANG2"), std::string::npos) << module_file(found);
    std::array<char, 64> text{};
    EXPECT_GT(LoadString(found, 3, text.data(), int(text.size())), 0);
    EXPECT_STREQ(text.data(), "Language Suite");
    // The library's own module comes first and the language module second. The handle found must
    // not be used after this.
    kv.FreeResourcesKVT(own, found);
}

TEST_F(RuntimeTest, LanguageLibraryFallsBackToTheProgramDirectoryAndThenTheOwnModule) {
    with_language_directories();
    ASSERT_TRUE(kv.load());
    HMODULE own = kv.module;
    // Both language directories are empty here, so the library can only come from the search by
    // bare name. The lower-case spelling must not matter.
    HMODULE by_bare_name = kv.GetResourcesKVT("kvtlang.dll", own);
    EXPECT_NE(by_bare_name, own);
    EXPECT_NE(by_bare_name, nullptr);
    kv.FreeResourcesKVT(own, by_bare_name);

    struct Case {
        const char* name;
    };
    // An unknown name, a full path to a missing file and an empty name all end at the own module.
    // The full path is not cut down to its file name, which would have been found as above.
    for (Case c : {Case{"nolang.dll"}, Case{"C:\\LANG1\\KVTLANG.DLL"}, Case{""}}) {
        EXPECT_EQ(kv.GetResourcesKVT(c.name, own), own) << c.name;
    }
    // Freeing the fall-back leaves the library loaded.
    kv.FreeResourcesKVT(own, own);
    EXPECT_EQ(GetModuleHandle("KVTUT32"), own);
}

TEST_F(RuntimeTest, HelpPathsFromTheLanguageDirectoriesOrAsGiven) {
    with_language_directories();
    kvt::testing::write_root_file("c/LANG2/APP.HLP", "help");
    kvt::testing::write_root_file("c/OTHER.HLP", "help");
    ASSERT_TRUE(kv.load());
    struct Case {
        const char* name;
        int size;
        int result;
        const char* path;
    };
    // The size includes the terminator, so 17 is the smallest buffer that holds the 16 characters
    // of C:\LANG2\APP.HLP. A full path is used as given, but only if the file exists.
    const Case cases[] = {
        {"APP.HLP", 64, 1, "C:\\LANG2\\APP.HLP"},
        {"APP.HLP", 16, 0, ""}, // 16 characters do not fit in 15
        {"APP.HLP", 17, 1, "C:\\LANG2\\APP.HLP"},
        {"C:\\OTHER.HLP", 64, 1, "C:\\OTHER.HLP"},
        {"C:\\MISSING.HLP", 64, 0, ""},
        {"MISSING.HLP", 64, 0, ""},
    };
    for (const Case& c : cases) {
        std::array<char, 64> out{};
        EXPECT_EQ(kv.GetHelpPathKVT(c.name, out.data(), c.size), c.result) << c.name << c.size;
        // The buffer is compared only on success, so the empty paths in the table merely fill
        // their column.
        if (c.result) {
            EXPECT_STREQ(out.data(), c.path) << c.name;
        }
    }
}

TEST_F(RuntimeTest, WinsockStartsAndResolvesLoopbackNames) {
    ASSERT_TRUE(kv.load());
    ASSERT_EQ(kv.WinSockStartup(), 1);
    const DWORD loopback = 0x0100007Fu; // 127.0.0.1 in network byte order

    // The exports take the host name as a global memory handle, which the test keeps and frees
    // itself.
    HGLOBAL dotted = host_block("127.0.0.1");
    DWORD address = 0;
    // A dotted address needs no lookup: the number arrives through the third argument and the
    // returned entry is null. Null here is therefore no failure.
    EXPECT_EQ(kv.wrhostent(dotted, nullptr, &address), nullptr);
    EXPECT_EQ(address, loopback);
    EXPECT_EQ(kv.wrhost(dotted, nullptr), loopback);
    GlobalFree(dotted);

    HGLOBAL named = host_block("localhost");
    WSock_hostent* entry = kv.wrhostent(named, nullptr, &address);
    ASSERT_NE(entry, nullptr);
    // For a name the result must be a real entry, so -1 is ruled out as well as null before the
    // test goes on.
    ASSERT_NE(entry, reinterpret_cast<WSock_hostent*>(intptr_t(-1)));
    // The block must still hold the name, so the lookup has neither freed nor changed the caller's
    // memory.
    EXPECT_STREQ(static_cast<char*>(GlobalLock(named)), "localhost");
    GlobalUnlock(named);
    EXPECT_EQ(kv.wrhost(named, nullptr), loopback);
    GlobalFree(named);

    // The reverse direction, from an address in network byte order to a name.
    LPSTR name = kv.wraddr(loopback, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "localhost");

    // Digits and dots that are no address fail without a name server being asked.
    HGLOBAL bad = host_block("999.999.999.999");
    EXPECT_EQ(kv.wrhost(bad, nullptr), 0xFFFFFFFFu);
    GlobalFree(bad);
    HMODULE winsock = LoadLibrary("WSOCK32.DLL");
    ASSERT_NE(winsock, nullptr);
    // Bound by ordinal in the same way as in Kvtut32::load(). It is called before any further
    // lookup, which could replace the error left by the failed one.
    auto last_error = reinterpret_cast<int(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(winsock, MAKEINTRESOURCE(111))));
    ASSERT_NE(last_error, nullptr);
    EXPECT_EQ(last_error(), 11001);
    FreeLibrary(winsock);

    // The same handle twice is the fall-back form also used with FreeResourcesKVT, where no
    // separate language library was loaded.
    kv.FreeResourcesAndWinsockKVT(kv.module, kv.module);
}

// Two loads and one unload leave a count of one, so calls are still forwarded. The second unload
// brings it to zero, after which registering returns FALSE again and CTL3D32 is no longer in the
// process.
TEST_F(RuntimeTest, ThreeDControlsAreUseCounted) {
    ASSERT_TRUE(kv.load());
    EXPECT_EQ(kv.Ctl3d_Register(kv.module), FALSE); // not loaded: nothing is forwarded
    ASSERT_EQ(kv.LoadCtl3dv2DLL(), 1);
    ASSERT_EQ(kv.LoadCtl3dv2DLL(), 1);
    kv.UnloadCtl3dv2DLL();
    EXPECT_EQ(kv.Ctl3d_Register(kv.module), TRUE);
    EXPECT_EQ(kv.Ctl3d_ColorChange(), TRUE);
    EXPECT_EQ(kv.Ctl3d_Unregister(kv.module), TRUE);
    kv.UnloadCtl3dv2DLL();
    EXPECT_EQ(kv.Ctl3d_Register(kv.module), FALSE);
    EXPECT_EQ(GetModuleHandle("CTL3D32"), nullptr);
}

TEST_F(RuntimeTest, PlatformDetectionFollowsTheReportedVersion) {
    ASSERT_TRUE(kv.load());
    EXPECT_EQ(kv.KVTOnWinNT(), 1);
    EXPECT_EQ(kv.KVTOnWin95(), 0);
    EXPECT_EQ(kv.KVTOnWin32s(), 0);
    // The minor version starts at 9 so that the expected 0 must have been written by the call.
    DWORD major = 0, minor = 9;
    kv.KVTGetOSVersion(&major, &minor);
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 0u);
}

TEST_F(RuntimeTest, ModuleRegistryKeepsOrderAndTwentySlots) {
    ASSERT_TRUE(kv.load());
    // Made-up values and not loaded modules, so they may be stored and compared but not used as
    // libraries.
    auto handle = [](int i) { return reinterpret_cast<HMODULE>(uintptr_t(0x1000 + i)); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kv.RegisterDLLInstance(handle(i)), 1);
    // Registering a handle again succeeds without a second entry, so the count stays at 3.
    EXPECT_EQ(kv.RegisterDLLInstance(handle(1)), 1);
    int count = 0;
    HMODULE* modules = kv.GetDLLInstances(&count);
    EXPECT_EQ(count, 3);
    // Removing the first entry moves the others down in order. A second removal finds nothing and
    // returns 0.
    EXPECT_EQ(kv.UnRegisterDLLInstance(handle(0)), 1);
    EXPECT_EQ(kv.UnRegisterDLLInstance(handle(0)), 0);
    modules = kv.GetDLLInstances(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(modules[0], handle(1));
    EXPECT_EQ(modules[1], handle(2));
    // Handles 3 to 20 are 18 more, which with the 2 remaining fill all 20 slots. The next one is
    // refused and the count stays at 20.
    for (int i = 3; i < 21; ++i) EXPECT_EQ(kv.RegisterDLLInstance(handle(i)), 1) << i;
    EXPECT_EQ(kv.RegisterDLLInstance(handle(21)), 0);
    kv.GetDLLInstances(&count);
    EXPECT_EQ(count, 20);
}

TEST_F(RuntimeTest, VersionAboutBoxShowsSixModulesAndTheRegisteredUser) {
    HKEY key = nullptr;
    // The owner's name is written before the library is loaded and the box shown, so it is in
    // place whenever it is read.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\LAN Farlane Pro", 0, nullptr,
                             0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char owner[] = "Pat Owner";
    // sizeof counts the terminator, which a REG_SZ value includes: 9 characters make 10 bytes.
    RegSetValueEx(key, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(owner),
                  sizeof owner);
    RegCloseKey(key);
    ASSERT_TRUE(kv.load());
    // One module with a version resource and one without, for the two kinds of row.
    HMODULE with_version = LoadLibrary("KVTLANG.DLL");
    HMODULE without_version = LoadLibrary("KVTFILTERS.DLL");
    ASSERT_NE(with_version, nullptr);
    ASSERT_NE(without_version, nullptr);

    std::vector<std::string> names, versions;
    std::string caption, product, notice, shown_owner;
    // The lambda captures by reference, so the strings and vectors it fills must live until the
    // box has closed.
    kvt::testing::answer_dialog("APP_DIALOG_STATUS", [&](kvt::testing::DialogAnswer& answer) {
        std::array<char, 128> text{};
        GetWindowText(answer.hwnd(), text.data(), int(text.size()));
        caption = text.data();
        product = answer.text(1001);
        notice = answer.text(1002);
        shown_owner = answer.text(1005);
        // Names are the controls from 1100 on and versions those from 1200 on, with the same row
        // number added to each.
        for (int row = 0; row < 6; ++row) {
            names.push_back(answer.text(1100 + row));
            versions.push_back(answer.text(1200 + row));
        }
        // Ends the modal box. Without it the call to ProAboutKVT would not return.
        answer.press(IDOK);
    });
    // Eight modules for six rows: the last two must be left out without an error. The module
    // without a version sits second, so the rows after it show that an empty row does not shift or
    // stop the list.
    const HMODULE modules[8] = {with_version, without_version, with_version, with_version,
                                with_version, with_version,    with_version, with_version};
    EXPECT_EQ(kv.ProAboutKVT(nullptr, modules, 8, nullptr), 0);
    EXPECT_EQ(caption, "About Tester");
    EXPECT_EQ(product, "Test Product");
    EXPECT_EQ(notice, "Copyright Test Makers");
    EXPECT_EQ(shown_owner, "Pat Owner");
    // Fatal, because the vectors are indexed below. They are still empty if the answer never ran.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "KVTLANG.DLL");
    EXPECT_EQ(versions[0], ": 2.5.0.7");
    EXPECT_EQ(names[1], ""); // no version resource: the row stays empty
    EXPECT_EQ(versions[1], "");
    for (size_t row = 2; row < 6; ++row) EXPECT_EQ(versions[row], ": 2.5.0.7") << row;
    FreeLibrary(with_version);
    FreeLibrary(without_version);
}

TEST_F(RuntimeTest, OlderAboutBoxShowsTheDescription) {
    ASSERT_TRUE(kv.load());
    std::string title, product, notice;
    // The description is split at its line breaks: the first line goes to control 401, the second
    // to 405 and the third to 403.
    kvt::testing::answer_dialog("APP_DIALOG_STATUS_OLD", [&](kvt::testing::DialogAnswer& answer) {
        title = answer.text(401);
        product = answer.text(405);
        notice = answer.text(403);
        // Closed by cancelling, where the other box was closed with OK. The export returns 0 in
        // both cases.
        answer.press(IDCANCEL);
    });
    EXPECT_EQ(kv.AboutKVT(nullptr, "Title\nProduct\nNotice", nullptr), 0);
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(product, "Product");
    EXPECT_EQ(notice, "Notice");
}

// Each box draws its logo, a bitmap of KVTUT32's own resources when no language library holds
// one, whole and at the corner of the logo's control: the pixels shown are the bitmap's.
TEST_F(RuntimeTest, BothAboutBoxesDrawTheirLogoFromTheLibrarysResources) {
    ASSERT_TRUE(kv.load());
    HMODULE with_version = LoadLibrary("KVTLANG.DLL");
    ASSERT_NE(with_version, nullptr);
    struct Case {
        const char* caption;
        const char* bitmap;
        // Wraps the call, so that two exports with different arguments can share the loop below.
        std::function<INT_PTR()> show;
    };
    const Case cases[] = {
        {"About Tester", "VazuzedOrir",
         [&] { return kv.ProAboutKVT(nullptr, &with_version, 1, nullptr); }},
        {"Logo Box", "KVT40", [&] { return kv.AboutKVT(nullptr, "Logo Box\nProduct", nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Has to come before the box is shown, since it sets up the reading. The result is filled
        // in while show() runs.
        const auto seen = kvt::testing::read_about_box(c.caption);
        EXPECT_EQ(c.show(), 0);
        // Stops here if the expected box was not read, before its logo is used.
        ASSERT_EQ(seen->caption, c.caption);
        HBITMAP bitmap = LoadBitmap(kv.module, c.bitmap);
        ASSERT_NE(bitmap, nullptr) << c.bitmap << " is not among the library's resources";
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        // These bounds keep the pixel index below inside the captured logo. The control may be
        // larger than the bitmap, and only the bitmap's area is compared.
        ASSERT_LE(info.bmWidth, seen->logo_width);
        ASSERT_LE(info.bmHeight, seen->logo_height);
        // GetPixel works on a device context, so the bitmap is selected into one in memory. The
        // captured pixels are stored row by row with the control's width as the step, not the
        // bitmap's.
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Differences are counted and checked once at the end, so a wrong logo gives one failure
        // and not one for each pixel.
        int differing = 0;
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x)
                if (GetPixel(memory, x, y) != seen->logo[size_t(y * seen->logo_width + x)])
                    ++differing;
        // The old object goes back first, because a bitmap cannot be deleted while it is selected
        // into a device context.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        EXPECT_EQ(differing, 0) << "of " << info.bmWidth * info.bmHeight << " pixels";
    }
    FreeLibrary(with_version);
    // The older box's logo for a two-colour display, which this platform's screen never is:
    // there, and in two colours, the size of the other.
    HRSRC mono = FindResource(kv.module, "KVT40M", RT_BITMAP);
    ASSERT_NE(mono, nullptr) << "KVT40M is not among the library's resources";
    // A bitmap resource starts directly with its info header, without the header of a bitmap file.
    // The pointer leads into the loaded module, so it needs no freeing but is valid only until
    // TearDown unloads the library.
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(kv.module, mono)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biBitCount, 1);
    EXPECT_EQ(header->biWidth, 180);
    EXPECT_EQ(header->biHeight, 32);
}

} // namespace
