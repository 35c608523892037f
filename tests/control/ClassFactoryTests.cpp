// The server's class object: creating the control through it, the classes
// and interfaces it refuses, and the lock count DllCanUnloadNow reads.
#include <gtest/gtest.h>

#include "control/ITavlen.h"
#include "control/Module.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Server.h"

namespace orv {
namespace {

ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_Tavlen, IID_IClassFactory, factory.OutVoid()), S_OK);
    return factory;
}

TEST(ClassFactory, CreatesWorkingControls) {
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    ComPtr<ITavlen> a, b;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITavlen, a.OutVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, b.OutVoid()), S_OK);
    ASSERT_EQ(a->NewImage(30, 20), S_OK);
    LONG w = 0, bw = 0;
    ASSERT_EQ(a->get_ImageWidth(&w), S_OK);
    ASSERT_EQ(b->get_ImageWidth(&bw), S_OK);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(bw, 0);  // each control has its own image
}

TEST(ClassFactory, RefusesOtherClassesAndInterfaces) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(IID_ITavlen, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(DllGetClassObject(CLSID_Tavlen, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(DllGetClassObject(CLSID_Tavlen, IID_IDispatch, &object), E_NOINTERFACE);

    ComPtr<IClassFactory> factory = Factory();
    ComPtr<IUnknown> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.OutVoid()), S_OK);
    // An aggregating object must ask for the control's own IUnknown.
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_ITavlen, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

// An object that aggregates the control: it answers for the control's
// interfaces, and every reference taken on them counts on the outer object.
class Outer final : public IUnknown {
public:
    explicit Outer(IClassFactory& factory) { created = factory.CreateInstance(this, IID_IUnknown, inner.OutVoid()); }
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    ULONG ORV_STDCALL AddRef() override { return ++refs; }
    ULONG ORV_STDCALL Release() override { return --refs; }

    HRESULT created = E_FAIL;
    ComPtr<IUnknown> inner;  // the control's own IUnknown
    ULONG refs = 1;
};

TEST(ClassFactory, TheControlCanBeAggregated) {
    const long base = server::LockCount();
    ComPtr<IClassFactory> factory = Factory();
    {
        Outer outer(*factory.Get());
        ASSERT_EQ(outer.created, S_OK);
        ASSERT_TRUE(outer.inner);
        ComPtr<ITavlen> control;
        ASSERT_EQ(outer.QueryInterface(IID_ITavlen, control.OutVoid()), S_OK);
        EXPECT_EQ(outer.refs, 2u);  // the reference went to the outer object
        // The control's interfaces give the outer object's identity back.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(control->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
        identity = ComPtr<IUnknown>();
        ComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, points.OutVoid()), S_OK);
        EXPECT_EQ(outer.refs, 3u);
        ASSERT_EQ(control->NewImage(6, 5), S_OK);
        LONG w = 0;
        ASSERT_EQ(control->get_ImageWidth(&w), S_OK);
        EXPECT_EQ(w, 6);
        // The inner IUnknown answers for itself.
        ComPtr<IUnknown> own;
        ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, own.OutVoid()), S_OK);
        EXPECT_EQ(own.Get(), outer.inner.Get());
        points = ComPtr<IConnectionPointContainer>();
        control = ComPtr<ITavlen>();
        EXPECT_EQ(outer.refs, 1u);
        // Releasing the inner IUnknown (as the outer object does when it goes) frees the control.
    }
    factory = ComPtr<IClassFactory>();
    EXPECT_EQ(server::LockCount(), base);
}

// Objects, the factory's references and server locks each keep the module
// loaded; DllCanUnloadNow says so while the count is above 0.
TEST(ClassFactory, TheModuleStaysWhileObjectsOrLocksLive) {
    const long base = server::LockCount();
    ComPtr<IClassFactory> factory = Factory();
    EXPECT_GT(server::LockCount(), base);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ComPtr<ITavlen> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITavlen, control.OutVoid()), S_OK);
    factory = ComPtr<IClassFactory>();
    EXPECT_EQ(server::LockCount(), base + 1);  // the control
    control = ComPtr<ITavlen>();
    EXPECT_EQ(server::LockCount(), base);

    factory = Factory();
    ASSERT_EQ(factory->LockServer(1), S_OK);
    factory = ComPtr<IClassFactory>();
    EXPECT_EQ(server::LockCount(), base + 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ComPtr<IClassFactory> again = Factory();
    ASSERT_EQ(again->LockServer(0), S_OK);
    again = ComPtr<IClassFactory>();
    EXPECT_EQ(server::LockCount(), base);
    EXPECT_EQ(DllCanUnloadNow(), base == 0 ? S_OK : S_FALSE);
}

}  // namespace
}  // namespace orv
