// The switch's own results: kinds without a driver, drivers that are missing or lack
// entries, handles that are null, freed or of another kind, and the forwarders reaching the
// local driver.
#include "volume_fixture.h"

#include <cstdlib>

using namespace volume_test;

namespace {

class VolumeSwitch : public VolumeTest {
  protected:
    // The local driver comes from the programs' directory; the FTP kind's library from there
    // only where a case says so.
    void SetUp() override { setenv("KVT_LIBPATH", PROGRAMS_DIR, 1); }

    static int open_kind(BYTE kind, HGLOBAL* fs) {
        FS_OPEN_INFO info{};
        info.bKind = kind;
        info.bOSType = FSOS_UNIX;
        return FSOpen(fs, "host", "user", "secret", "", &info);
    }
};

TEST_F(VolumeSwitch, KindsWithoutADriverNameLeaveTheHandleAlone) {
    for (BYTE kind : {0, 3, 255}) {
        HGLOBAL fs = reinterpret_cast<HGLOBAL>(0x1234);
        EXPECT_EQ(open_kind(kind, &fs), FSERR_PROTONOSUPPORT) << int(kind);
        EXPECT_EQ(fs, reinterpret_cast<HGLOBAL>(0x1234));
    }
}

TEST_F(VolumeSwitch, DriverLibrariesThatAreMissingOrLackEntries) {
    const struct {
        const char* libpath; // where the FTP kind's library is looked for
        int open_result;
        int close_result;
    } cases[] = {
        {"/nonexistent", FSERR_NOPROTO, 0},
        {NO_OPEN_DRIVER_DIR, FSERR_NOPROTO, 0}, // its close is never bound: nothing was opened
        {PARTIAL_DRIVER_DIR, 0, 7},
    };
    for (const auto& c : cases) {
        setenv("KVT_LIBPATH", c.libpath, 1);
        HGLOBAL fs = nullptr;
        EXPECT_EQ(open_kind(FS_KIND_FTP, &fs), c.open_result) << c.libpath;
        ASSERT_NE(fs, nullptr) << "the record is the caller's to close";
        if (c.open_result == 0) {
            // Entries the driver does not export are refused, never called.
            HGLOBAL path = block("x");
            EXPECT_EQ(ChDir(path, fs), FSERR_OPNOTSUPP);
            HGLOBAL od = nullptr;
            EXPECT_EQ(DirOpen(&od, path, fs), FSERR_OPNOTSUPP);
            EXPECT_EQ(FSStatus(fs), FSERR_OPNOTSUPP);
            EXPECT_EQ(IsFTPProtocolWnd(fs), 0);
            Names names{{"a", FSNAME_FILE}};
            Recorder recorder;
            EXPECT_EQ(RDelete(fs, names.handle, 0, recorder.user(), Recorder::callback),
                      FSERR_OPNOTSUPP);
            GlobalFree(path);
        }
        EXPECT_EQ(FSClose(fs), c.close_result) << c.libpath;
    }
}

TEST_F(VolumeSwitch, HandlesThatAreNullFreedOrOfAnotherKindAreRefused) {
    HGLOBAL fs = open_local();
    HGLOBAL path = block("\\");
    HGLOBAL attributes = GlobalAlloc(GHND, sizeof(FS_ATTRIBUTES));
    Names list{{"a", FSNAME_FILE}};
    HGLOBAL other_kind = list.handle; // a real block, but no file system
    for (HGLOBAL bad : {HGLOBAL(nullptr), other_kind}) {
        EXPECT_EQ(ChDir(path, bad), FSERR_NXIO);
        EXPECT_EQ(FSClose(bad), FSERR_NXIO);
        EXPECT_EQ(Abort(bad), FSERR_NXIO);
        EXPECT_EQ(GetAttributes(path, bad, attributes), FSERR_NXIO);
        EXPECT_EQ(ShowFTPProtocolWnd(1, bad), 0);
        EXPECT_EQ(WRead(bad, nullptr, 1), FSERR_NOENT);
        EXPECT_EQ(WClose(bad), FSERR_NOENT);
        HGLOBAL od = nullptr;
        EXPECT_EQ(DirOpen(&od, path, bad), FSERR_NXIO);
        Recorder recorder;
        EXPECT_EQ(RCopy(list.handle, bad, fs, 0, recorder.user(), Recorder::callback), FSERR_NXIO);
    }
    EXPECT_EQ(ChDir(nullptr, fs), FSERR_INVAL);
    EXPECT_EQ(GetAttributes(path, fs, nullptr), FSERR_INVAL);
    HGLOBAL renamed = block("b");
    EXPECT_EQ(Rename(nullptr, renamed, fs), FSERR_INVAL);
    // A local file system has no protocol window.
    EXPECT_EQ(ShowFTPProtocolWnd(1, fs), 0);
    EXPECT_EQ(IsFTPProtocolWnd(fs), 0);
    EXPECT_EQ(FSOption(fs), 0);

    // A freed handle is refused like any other that cannot be locked.
    EXPECT_EQ(FSClose(fs), 0);
    opened_.clear();
    EXPECT_EQ(ChDir(path, fs), FSERR_NXIO);
    EXPECT_EQ(FSClose(fs), FSERR_NXIO);
    GlobalFree(renamed);
    GlobalFree(attributes);
    GlobalFree(path);
}

TEST_F(VolumeSwitch, DescriptorsOfEveryKindCloseThroughOneCall) {
    write_file("d/one.txt", "1");
    HGLOBAL fs = open_local("\\d");
    HGLOBAL empty = GetOD();
    EXPECT_EQ(WClose(empty), 0) << "nothing bound";
    EXPECT_EQ(WRead(empty, nullptr, 1), FSERR_NOENT) << "freed";

    // A file descriptor handed to listing calls, and a listing to file calls, is refused by
    // the driver instead of being read as the other kind's record.
    HGLOBAL name = block("one.txt"), extra = GlobalAlloc(GHND, 12);
    HGLOBAL file = nullptr, listing = nullptr;
    ASSERT_EQ(FileOpen(&file, name, fs, FS_OPEN_READ, extra), 0);
    HGLOBAL here = block(".");
    ASSERT_EQ(DirOpen(&listing, here, fs), 0);
    OD* f = static_cast<OD*>(GlobalLock(file));
    OD* l = static_cast<OD*>(GlobalLock(listing));
    DIR_ENTRY entries[2];
    char bytes[8];
    EXPECT_EQ(l->Read(f, entries, 2), FSERR_BADF);
    EXPECT_EQ(f->Read(l, bytes, 8), FSERR_BADF);
    GlobalUnlock(file);
    GlobalUnlock(listing);
    EXPECT_EQ(WRead(file, bytes, 8), 1);
    EXPECT_EQ(WClose(file), 0);
    EXPECT_EQ(WClose(listing), 0);
    GlobalFree(name);
    GlobalFree(extra);
    GlobalFree(here);
}

TEST_F(VolumeSwitch, NameListsGrowAsAccounted) {
    HGLOBAL list = nullptr;
    EXPECT_EQ(AddNameToList(&list, "a", FSNAME_FILE), 0);
    auto* locked = static_cast<NAME_LIST*>(GlobalLock(list));
    EXPECT_EQ(locked->wCount, 1);
    EXPECT_EQ(locked->wIndexSize, 16);
    EXPECT_EQ(locked->wPoolUsed, 2);
    GlobalUnlock(list);
    EXPECT_EQ(AddNameToList(&list, "bc", FSNAME_DIRECTORY), 1);
    locked = static_cast<NAME_LIST*>(GlobalLock(list));
    EXPECT_EQ(locked->aEntries[1].wOffset, 2);
    EXPECT_STREQ(LockNameListName(locked, 1), "bc");
    UnlockNameListName(locked);
    WORD kind = 0;
    EXPECT_EQ(GetNameListFlags(locked, 1, &kind), 0);
    EXPECT_EQ(kind, FSNAME_DIRECTORY);
    EXPECT_EQ(GetNameListFlags(locked, 2, &kind), FSERR_NONAMES);
    EXPECT_EQ(LockNameListName(locked, 2), nullptr);
    EXPECT_EQ(LockNameListName(locked, -1), nullptr);
    GlobalUnlock(list);
    DeleteNameList(list);

    // A pool that would pass its 16-bit size frees the whole list instead of wrapping.
    std::string long_name(250, 'n');
    HGLOBAL big = nullptr;
    int result = 0;
    for (int i = 0; i < 400 && result >= 0; ++i) result = AddNameToList(&big, long_name.c_str(), 2);
    EXPECT_EQ(result, FSERR_NOMEM);
    EXPECT_EQ(big, nullptr);
}

} // namespace
