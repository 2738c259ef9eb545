// System DLLs that the first window does not need, bound on first use: the
// program defines the import slot (__imp_<name>) of each such function
// itself, pointing at a thunk that loads the DLL from the system folder,
// finds the function and calls it. A DLL or function that cannot be found
// fails the call with the error value the system gives for it; nothing
// crashes. The tables (framework/win/delayload/) are linked into the program
// only, as objects, so that no import library member for these functions is
// ever pulled in beside them.
#pragma once

#include <windows.h>

#include <atomic>
#include <type_traits>

class CDelayLoadedLibrary {
public:
    explicit constexpr CDelayLoadedLibrary(const char* pszName) : m_pszName(pszName) {}

    // The function, or NULL with the last error set (the DLL or the function
    // missing). A failed load is tried again on the next call.
    FARPROC GetProc(const char* pszProc);

private:
    HMODULE Load();

    const char* m_pszName;
    std::atomic<HMODULE> m_hModule{nullptr};
};

template <typename F>
struct DelayLoadSignature;

template <typename R, typename... A>
struct DelayLoadSignature<R(WINAPI*)(A...)> {
    template <CDelayLoadedLibrary& Library, const char* Name, auto Failure>
    static R WINAPI Call(A... args)
    {
        static std::atomic<FARPROC> s_proc{nullptr};
        FARPROC proc = s_proc.load(std::memory_order_acquire);
        if (!proc) {
            proc = Library.GetProc(Name);
            if (!proc) {
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return (R)Failure;
            }
            s_proc.store(proc, std::memory_order_release);
        }
        return reinterpret_cast<R(WINAPI*)(A...)>(reinterpret_cast<void*>(proc))(args...);
    }
};

// The import slot's symbol, and the plain one that callers whose header does
// not mark the function as imported jump through it with. 32-bit names carry
// the stdcall decoration, the size of the arguments in bytes.
#ifdef _WIN64
#define KV_DELAY_IMPORT_SYMBOL(name, bytes) "__imp_" #name
#define KV_DELAY_PLAIN_SYMBOL(name, bytes) #name
#define KV_DELAY_JUMP(name, bytes) "jmp *__imp_" #name "(%rip)"
#else
#define KV_DELAY_IMPORT_SYMBOL(name, bytes) "__imp__" #name "@" #bytes
#define KV_DELAY_PLAIN_SYMBOL(name, bytes) "_" #name "@" #bytes
#define KV_DELAY_JUMP(name, bytes) "jmp *\"__imp__" #name "@" #bytes "\""
#endif
#define KV_DELAY_JUMP_STUB(name, bytes)                                                                      \
    extern "C" void kvDelayStub_##name() __asm__(KV_DELAY_PLAIN_SYMBOL(name, bytes));                        \
    extern "C" __attribute__((naked)) void kvDelayStub_##name() { __asm__(KV_DELAY_JUMP(name, bytes)); }

// One function of a delay-loaded DLL: its library object, its name, the
// size of its arguments on the 32-bit stack, and what a failed bind returns.
#define KV_DELAY_IMPORT(library, name, bytes, failure)                                                       \
    namespace {                                                                                              \
    constexpr char kDelayName_##name[] = #name;                                                              \
    }                                                                                                        \
    extern "C" void* kvDelayImport_##name __asm__(KV_DELAY_IMPORT_SYMBOL(name, bytes));                      \
    void* kvDelayImport_##name = reinterpret_cast<void*>(                                                    \
        &DelayLoadSignature<decltype(&::name)>::Call<library, kDelayName_##name, failure>);           \
    KV_DELAY_JUMP_STUB(name, bytes)
