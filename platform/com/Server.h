#pragma once
// What an in-process server needs of the system beside its registry: the
// count of live objects and locks that DllCanUnloadNow reads, a class factory
// over a creation function, the path of the module the server was loaded
// from, and the registration of its type library.
#include <string>

#include "platform/com/Interfaces.h"

namespace orv::server {

// Live objects and server locks: DllCanUnloadNow answers S_OK only at 0.
void Lock();
void Unlock();
long LockCount();

// Makes an object, aggregated in outer when outer is not null.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);
// The class factory of the function: a static object whose references count
// as server locks.
HRESULT GetClassFactory(CreateFunction create, REFIID riid, void** object);

// The full path of the module (shared library, DLL) that holds this code.
std::string ThisModulePath();

// Registers the type library held by the module (resource 1 on Windows), or
// removes it again. On Linux the type information lives in the library and
// there is nothing to register.
HRESULT RegisterTypeLibrary(const std::string& modulePath, const GUID& libid, bool registering);

// Loads the server library at path and calls its export (DllRegisterServer
// or DllUnregisterServer). A library that does not load or has no such
// export fails with E_FAIL and the system's reason in error.
HRESULT CallServerExport(const std::string& path, const char* name, std::string& error);

// The system's type information of one interface of the type library the
// module holds, as an opaque ITypeInfo pointer with one reference for the
// caller. E_NOTIMPL where the system has none to give (Linux, or a program
// without the library), and the caller then serves its own.
HRESULT ModuleTypeInfo(const GUID& iid, void** typeInfo);

// Creates an object of the class registered under the ProgID (UTF-8), the
// way a host creates a control it does not link: the ProgID's CLSID, the
// class's in-process server and its class factory. On Windows that is the
// system's COM (the calling thread must have entered an apartment); on Linux
// the registry file and the server library, loaded once for the process and
// never unloaded. Failures: REGDB_E_CLASSNOTREG for a ProgID or CLSID that is
// not registered, CO_E_DLLNOTFOUND when the server library cannot be loaded,
// CO_E_ERRORINDLL when it has no DllGetClassObject, REGDB_E_READREGDB when
// the registry cannot be read, or what the server's factory answered. error,
// when given, receives a sentence that says which name or file failed and why.
HRESULT CreateInstanceByProgId(const std::string& progId, REFIID riid, void** object, std::string* error = nullptr);

// The calling thread in a single-threaded apartment while the object lives
// (CoInitializeEx and CoUninitialize on Windows; nothing to do on Linux).
class Apartment {
public:
    Apartment();
    ~Apartment();
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    // The result of entering it (S_FALSE: the thread was in one already).
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

}  // namespace orv::server
