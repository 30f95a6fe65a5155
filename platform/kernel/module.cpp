// The module table and the library functions. Every module announces itself through its
// generated record (KvtRegisterModule from its constructor, KvtUnregisterModule from its
// destructor); the table gives it an HMODULE and calls its DllMain at both moments.
// LoadLibrary is dlopen of lib<name>.so from the suite's directories; FreeLibrary is
// dlclose, which really unloads (the libraries are built without unique symbols) and so
// brings the detach. LOAD_LIBRARY_AS_DATAFILE maps the file instead and runs none of its code.
#include "module_registry.h"

#include "data_file_module.h"
#include "dos_path.h"
#include "handle_table.h"
#include "module_search.h"

#include "win/kernel/errors.h"
#include "win/kernel/module.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Module {
    KvtModuleRecord* record = nullptr; // null for a shared object built without one
    const link_map* object = nullptr;
    std::string path; // the real file
    std::string name; // upper case, as GetModuleHandle matches it
    void* dl_handle = nullptr;
    int library_loads = 0; // LoadLibrary calls not yet matched by FreeLibrary
    bool attach_failed = false;
    std::unique_ptr<kvt::DataFileImage> data_file; // set for a library loaded as data only
};

struct Registry {
    std::mutex mutex; // guards the modules' fields; never held across dlopen or DllMain
    kvt::HandleTable<Module> modules;
    uint32_t program = 0;
};

Registry& registry() {
    static auto* r = new Registry; // detaches run from destructors at exit
    return *r;
}

// What one LoadLibrary call sees registering while its dlopen runs.
struct LoadContext {
    std::vector<uint32_t> registered;
};
thread_local LoadContext* current_load = nullptr;
// Set while FreeLibrary's dlclose runs; a detach outside it comes from the process's exit.
thread_local int unloading = 0;

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

const link_map* object_of_address(const void* address) {
    Dl_info info{};
    link_map* object = nullptr;
    if (!::dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP))
        return nullptr;
    return object;
}

const link_map* program_object() {
    void* self = ::dlopen(nullptr, RTLD_NOW);
    link_map* object = nullptr;
    if (self) {
        ::dlinfo(self, RTLD_DI_LINKMAP, &object);
        ::dlclose(self);
    }
    return object;
}

std::string path_of_object(const link_map* object) {
    if (!object || !object->l_name || !*object->l_name) return real_path("/proc/self/exe");
    return real_path(object->l_name);
}

// "libkvtut32.so" -> "KVTUT32"; a program's file name as it is.
std::string name_of_file(const std::string& path) {
    std::string base = path.substr(path.rfind('/') + 1);
    if (base.size() > 6 && base.starts_with("lib") && base.ends_with(".so"))
        base = base.substr(3, base.size() - 6);
    return upper(base);
}

// "C:\DIR\TNPROT32.DLL" -> "TNPROT32", the form in which modules are named.
std::string module_key(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string key = upper(name);
    for (std::string_view ext : {".DLL", ".EXE", ".SO"})
        if (key.size() > ext.size() && key.ends_with(ext)) key.resize(key.size() - ext.size());
    if (!key.empty() && key.back() == '.') key.pop_back();
    if (key.starts_with("LIB") && std::string_view(name).ends_with(".so")) key.erase(0, 3);
    return key;
}

std::shared_ptr<Module> module_from_handle(HMODULE handle) {
    if (!handle) handle = kvt::program_module();
    return registry().modules.get(reinterpret_cast<uintptr_t>(handle));
}

uint32_t find_by_object(const link_map* object) {
    uint32_t found = 0;
    registry().modules.for_each([&](uint32_t id, const std::shared_ptr<Module>& m) {
        if (!found && !m->data_file && m->object == object) found = id;
    });
    return found;
}

uint32_t find_by_name(const std::string& key) {
    uint32_t found = 0;
    registry().modules.for_each([&](uint32_t id, const std::shared_ptr<Module>& m) {
        // A library loaded as data is not a loaded module to GetModuleHandle.
        if (!found && !m->data_file && (m->name == key || name_of_file(m->path) == key)) found = id;
    });
    return found;
}

// The file a LoadLibrary name stands for.
std::optional<std::string> library_file(const std::string& name) {
    bool has_path =
        name.find_first_of("/\\") != std::string::npos || (name.size() >= 2 && name[1] == ':');
    if (has_path) {
        if (name.find('\\') == std::string::npos && name.find(':') == std::string::npos &&
            kvt::regular_file_exists(name))
            return real_path(name);
        if (auto linux_path = kvt::linux_path_from_dos(name))
            if (kvt::regular_file_exists(*linux_path)) return real_path(*linux_path);
    }
    std::string base = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    std::string file;
    if (base.ends_with(".so")) {
        file = base;
    } else {
        std::string key = module_key(base);
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        file = "lib" + key + ".so";
    }
    if (auto path = kvt::find_suite_file(file)) return real_path(*path);
    return std::nullopt;
}

HMODULE fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

uint32_t find_loaded_file(const std::string& path) {
    uint32_t found = 0;
    registry().modules.for_each([&](uint32_t id, const std::shared_ptr<Module>& m) {
        if (!found && !m->data_file && m->path == path) found = id;
    });
    return found;
}

// Takes one more LoadLibrary reference on a module already in the table.
HMODULE take_reference(uint32_t id, void* dl_handle) {
    Registry& r = registry();
    auto m = r.modules.get(id);
    if (!m) return fail(ERROR_MOD_NOT_FOUND);
    std::lock_guard lock(r.mutex);
    ++m->library_loads;
    if (dl_handle) m->dl_handle = dl_handle;
    return kvt::handle_from_value<HMODULE>(id);
}

// A module already loaded for its code serves as it is, with one more reference that no
// constructor answers; any other file is mapped as data.
HMODULE load_data_file(LPCSTR name, const std::optional<std::string>& path) {
    uint32_t loaded = path ? find_loaded_file(*path) : find_by_name(module_key(name));
    if (loaded) {
        auto m = registry().modules.get(loaded);
        if (m && m->dl_handle) {
            void* again = ::dlopen(m->path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            if (again) return take_reference(loaded, again);
        }
    }
    if (!path) return fail(ERROR_MOD_NOT_FOUND);
    auto image = kvt::DataFileImage::open(*path, name_of_file(*path));
    if (!image) return nullptr;
    auto m = std::make_shared<Module>();
    m->path = *path;
    m->name = name_of_file(*path);
    m->library_loads = 1;
    m->data_file = std::move(image);
    uint32_t id = registry().modules.insert(m);
    if (id == 0) return fail(ERROR_NOT_ENOUGH_MEMORY);
    m->data_file->record()->kernel_state = reinterpret_cast<void*>(uintptr_t(id));
    return kvt::handle_from_value<HMODULE>(id);
}

} // namespace

namespace kvt {

HMODULE program_module() {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.program != 0) return handle_from_value<HMODULE>(r.program);
    }
    // The program has no record (a test or a tool that links the kernel directly). The
    // loader's lock is taken here, so the registry's must not be held meanwhile: a module
    // registering from its constructor holds the loader's and waits for the registry's.
    auto m = std::make_shared<Module>();
    m->object = program_object();
    m->path = path_of_object(nullptr);
    m->name = name_of_file(m->path);
    std::lock_guard lock(r.mutex);
    if (r.program == 0) r.program = r.modules.insert(m);
    return handle_from_value<HMODULE>(r.program);
}

const KvtModuleRecord* module_record(HMODULE handle) {
    auto m = module_from_handle(handle);
    if (!m) return nullptr;
    return m->data_file ? m->data_file->record() : m->record;
}

} // namespace kvt

extern "C" {

KVT_API void KvtRegisterModule(KvtModuleRecord* record) {
    if (!record || record->abi_version != KVT_MODULE_ABI_VERSION) return;
    Registry& r = registry();
    std::shared_ptr<Module> m;
    uint32_t id = 0;
    {
        std::lock_guard lock(r.mutex);
        if (record->is_program && r.program != 0) {
            // GetModuleHandle(NULL) was asked before the program's record arrived.
            m = r.modules.get(r.program);
            id = r.program;
        }
    }
    if (!m) {
        m = std::make_shared<Module>();
        m->object = object_of_address(record);
        m->path = path_of_object(record->is_program ? nullptr : m->object);
        id = r.modules.insert(m);
        if (id == 0) return;
    }
    {
        std::lock_guard lock(r.mutex);
        m->record = record;
        m->name = upper(record->module_name ? record->module_name : name_of_file(m->path));
        if (record->is_program) r.program = id;
    }
    record->kernel_state = reinterpret_cast<void*>(uintptr_t(id));
    if (current_load) current_load->registered.push_back(id);
    if (record->dll_main && !record->is_program) {
        // lpReserved is null for LoadLibrary and non-null for a library the program links.
        void* reserved = current_load ? nullptr : reinterpret_cast<void*>(1);
        BOOL ok =
            record->dll_main(kvt::handle_from_value<HINSTANCE>(id), DLL_PROCESS_ATTACH, reserved);
        std::lock_guard lock(r.mutex);
        m->attach_failed = !ok;
    }
}

KVT_API void KvtUnregisterModule(KvtModuleRecord* record) {
    if (!record || !record->kernel_state) return;
    auto id = uint32_t(reinterpret_cast<uintptr_t>(record->kernel_state));
    Registry& r = registry();
    auto m = r.modules.get(id);
    if (!m) return;
    if (record->dll_main && !record->is_program) {
        void* reserved = unloading > 0 ? nullptr : reinterpret_cast<void*>(1);
        record->dll_main(kvt::handle_from_value<HINSTANCE>(id), DLL_PROCESS_DETACH, reserved);
    }
    {
        std::lock_guard lock(r.mutex);
        if (r.program == id) r.program = 0;
    }
    r.modules.remove(id);
    record->kernel_state = nullptr;
}

KVT_API HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    if (!name || !*name) return fail(ERROR_INVALID_PARAMETER);
    std::optional<std::string> path = library_file(name);
    if (flags & LOAD_LIBRARY_AS_DATAFILE) return load_data_file(name, path);
    if (!path) {
        if (uint32_t id = find_by_name(module_key(name))) {
            auto m = registry().modules.get(id);
            void* again = m ? ::dlopen(m->path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
            if (again) return take_reference(id, again);
        }
        return fail(ERROR_MOD_NOT_FOUND);
    }
    LoadContext context;
    LoadContext* outer = current_load;
    current_load = &context;
    void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    current_load = outer;
    if (!handle) return fail(ERROR_BAD_EXE_FORMAT);

    link_map* object = nullptr;
    ::dlinfo(handle, RTLD_DI_LINKMAP, &object);
    uint32_t id = find_by_object(object);
    if (id == 0) {
        auto m = std::make_shared<Module>();
        m->object = object;
        m->path = *path;
        m->name = name_of_file(*path);
        id = registry().modules.insert(m);
        if (id == 0) {
            ::dlclose(handle);
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    bool just_attached = std::find(context.registered.begin(), context.registered.end(), id) !=
                         context.registered.end();
    auto m = registry().modules.get(id);
    bool failed = false;
    {
        std::lock_guard lock(registry().mutex);
        failed = just_attached && m && m->attach_failed;
    }
    if (failed) {
        ++unloading;
        ::dlclose(handle);
        --unloading;
        return fail(ERROR_DLL_INIT_FAILED);
    }
    return take_reference(id, handle);
}

KVT_API HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    return LoadLibraryExA(name, nullptr, 0);
}

KVT_API BOOL WINAPI FreeLibrary(HMODULE handle) {
    Registry& r = registry();
    auto m = r.modules.get(reinterpret_cast<uintptr_t>(handle));
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    void* dl_handle = nullptr;
    {
        std::lock_guard lock(r.mutex);
        if (m->library_loads == 0) return TRUE; // linked by the program: stays
        --m->library_loads;
        dl_handle = m->dl_handle;
    }
    // A module without a record cannot say when it goes, so its entry goes with the last
    // FreeLibrary.
    if (!m->record && m->library_loads == 0) r.modules.remove(reinterpret_cast<uintptr_t>(handle));
    if (dl_handle) {
        ++unloading;
        ::dlclose(dl_handle);
        --unloading;
    }
    return TRUE;
}

KVT_API FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR proc_name) {
    auto m = module_from_handle(handle);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (m->data_file) {
        // Nothing of a library loaded as data may run.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto as_proc = [](void* address) { return reinterpret_cast<FARPROC>(address); };
    if (IS_INTRESOURCE(proc_name)) {
        WORD ordinal = LOWORD(proc_name);
        if (m->record && ordinal != 0)
            for (DWORD i = 0; i < m->record->export_count; ++i)
                if (m->record->exports[i].ordinal == ordinal)
                    return as_proc(m->record->exports[i].address);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (m->record)
        for (DWORD i = 0; i < m->record->export_count; ++i)
            if (std::strcmp(m->record->exports[i].name, proc_name) == 0)
                return as_proc(m->record->exports[i].address);
    // A symbol of this very object: dlsym would also find those of its dependencies.
    bool is_program = m->object == program_object();
    void* self = is_program ? ::dlopen(nullptr, RTLD_NOW)
                            : ::dlopen(m->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    void* address = self ? ::dlsym(self, proc_name) : nullptr;
    if (self) ::dlclose(self);
    if (address && object_of_address(address) == m->object) return as_proc(address);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

KVT_API HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (!name) return kvt::program_module();
    if (uint32_t id = find_by_name(module_key(name))) return kvt::handle_from_value<HMODULE>(id);
    return fail(ERROR_MOD_NOT_FOUND);
}

KVT_API DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size) {
    auto m = module_from_handle(handle);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string dos = kvt::dos_path_from_linux(m->path);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (dos.size() < size) {
        std::memcpy(buffer, dos.c_str(), dos.size() + 1);
        return DWORD(dos.size());
    }
    std::memcpy(buffer, dos.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
}
