// Server locks and the class factory, shared by both systems.
#include "platform/com/Server.h"

#include <atomic>

namespace orv::server {

namespace {

std::atomic<long> g_locks{0};

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(CreateFunction create) : m_create(create) {}

    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override {
        Lock();
        return 2;
    }
    ULONG ORV_STDCALL Release() override {
        Unlock();
        return 1;
    }
    HRESULT ORV_STDCALL CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An aggregating object must ask for IUnknown.
        if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        return m_create(outer, riid, object);
    }
    HRESULT ORV_STDCALL LockServer(BOOL lock) override {
        if (lock) Lock();
        else Unlock();
        return S_OK;
    }

    CreateFunction Creates() const { return m_create; }

private:
    CreateFunction m_create;
};

}  // namespace

void Lock() { ++g_locks; }
void Unlock() { --g_locks; }
long LockCount() { return g_locks; }

HRESULT GetClassFactory(CreateFunction create, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!create) return CLASS_E_CLASSNOTAVAILABLE;
    // One factory per creation function; a server has one or two classes.
    static ClassFactory factory(create);
    if (create != factory.Creates()) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, object);
}

}  // namespace orv::server
