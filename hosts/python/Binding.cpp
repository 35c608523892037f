// The Python binding: the control's members called late-bound by name through
// IDispatch, with arguments converted to the types the member table declares,
// events delivered to Python callbacks through the control's connection
// point, and the pixel arrays exchanged as numpy arrays of shape (h, w, 4).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "control/EventSink.h"
#include "control/MemberTable.h"
#include "control/OrvantaCreate.h"
#include "control/Tavlen.h"
#include "platform/ui/Headless.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/VariantConvert.h"

namespace py = pybind11;

namespace orv::python {

namespace {

[[noreturn]] void ThrowFailure(const std::string& what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    if (hr == E_NOTIMPL) throw py::value_error(what + " is not built yet (E_NOTIMPL)");
    if (hr == E_INVALIDARG || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) throw py::value_error(what + " failed with " + code);
    throw std::runtime_error(what + " failed with " + code);
}

// A one-dimensional SAFEARRAY of the element type, filled from a buffer of
// the same element size (one copy: the control reads the array it is given).
SAFEARRAY* ArrayFrom(const py::handle& value, ArgType element) {
    if (element == ArgType::Byte) {
        // A C-ordered uint8 array is read in place; anything else is converted.
        py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> a(py::reinterpret_borrow<py::object>(value));
        const auto n = static_cast<std::size_t>(a.size());
        if (n > std::numeric_limits<ULONG>::max()) throw py::value_error("array too large");
        SAFEARRAY* s = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
        if (!s) throw std::bad_alloc();
        if (n) std::memcpy(s->pvData, a.data(), n);
        return s;
    }
    py::array_t<std::int32_t, py::array::c_style | py::array::forcecast> a(py::reinterpret_borrow<py::object>(value));
    const auto n = static_cast<std::size_t>(a.size());
    if (n > std::numeric_limits<ULONG>::max() / 4) throw py::value_error("array too large");
    SAFEARRAY* s = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n));
    if (!s) throw std::bad_alloc();
    if (n) std::memcpy(s->pvData, a.data(), n * 4);
    return s;
}

// A Python value as the VARIANT of a declared type.
void ToVariant(const py::handle& value, ArgType type, const std::string& what, VARIANT* out) {
    VariantInit(out);
    try {
        switch (type) {
            case ArgType::Int32: {
                const long long v = value.cast<long long>();
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                    throw py::value_error(what + " is out of range for int32");
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(v);
                return;
            }
            case ArgType::Byte: {
                const long long v = value.cast<long long>();
                if (v < 0 || v > 255) throw py::value_error(what + " is out of range for a byte");
                out->vt = VT_UI1;
                out->bVal = static_cast<BYTE>(v);
                return;
            }
            case ArgType::Color: {
                const long long v = value.cast<long long>();
                if (v < 0 || v > 0xFFFFFFFFLL) throw py::value_error(what + " is out of range for a colour");
                out->vt = VT_UI4;
                out->ulVal = static_cast<ULONG>(v);
                return;
            }
            case ArgType::Double:
                out->vt = VT_R8;
                out->dblVal = value.cast<double>();
                return;
            case ArgType::Bool:
                out->vt = VT_BOOL;
                out->boolVal = value.cast<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
                return;
            case ArgType::String: {
                const std::string s = value.cast<std::string>();
                out->bstrVal = BstrFromUtf8(s);
                if (!out->bstrVal && !s.empty()) throw std::bad_alloc();
                out->vt = VT_BSTR;
                return;
            }
            case ArgType::ByteArrayRef:
            case ArgType::Int32ArrayRef: {
                const ArgType element = type == ArgType::ByteArrayRef ? ArgType::Byte : ArgType::Int32;
                out->vt = static_cast<VARTYPE>(VT_ARRAY | (element == ArgType::Byte ? VT_UI1 : VT_I4));
                out->parray = value.is_none() ? nullptr : ArrayFrom(value, element);
                return;
            }
            default: break;
        }
    } catch (const py::cast_error&) {
        throw py::type_error(what + " does not convert to " + ArgTypeName(type));
    }
    throw py::type_error(what + ": unsupported type");
}

// A one-dimensional numpy view of a SAFEARRAY that it then owns.
py::object ArrayObject(SAFEARRAY* array, bool bytes) {
    if (!array) return py::none();
    const ULONG n = SafeArrayElementCount(array);
    py::capsule owner(array, [](void* a) { SafeArrayDestroy(static_cast<SAFEARRAY*>(a)); });
    if (bytes) return py::array_t<std::uint8_t>({static_cast<py::ssize_t>(n)}, static_cast<std::uint8_t*>(array->pvData), owner);
    return py::array_t<std::int32_t>({static_cast<py::ssize_t>(n)}, static_cast<std::int32_t*>(array->pvData), owner);
}

// The result VARIANT as a Python value; arrays change hands.
py::object FromVariant(VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY: return py::none();
        case VT_I4: return py::int_(v.lVal);
        case VT_UI4: return py::int_(v.ulVal);
        case VT_UI1: return py::int_(v.bVal);
        case VT_I2: return py::int_(v.iVal);
        case VT_R8: return py::float_(v.dblVal);
        case VT_R4: return py::float_(v.fltVal);
        case VT_BOOL: return py::bool_(v.boolVal != VARIANT_FALSE);
        case VT_BSTR: return py::str(Utf8FromBstr(v.bstrVal));
        default: break;
    }
    if (v.vt == (VT_ARRAY | VT_UI1) || v.vt == (VT_ARRAY | VT_I4)) {
        SAFEARRAY* a = v.parray;
        const bool bytes = v.vt == (VT_ARRAY | VT_UI1);
        v.vt = VT_EMPTY;
        v.parray = nullptr;
        return ArrayObject(a, bytes);
    }
    return py::none();
}

// Receives the control's events and calls the Python callbacks of each.
// Owned by its Control, which unadvises before it goes.
class EventSink final : public EventSinkBase {
public:
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        const auto found = m_callbacks.find(id);
        if (found == m_callbacks.end() || found->second.empty()) return S_OK;
        py::gil_scoped_acquire gil;
        py::tuple args(params ? params->cArgs : 0);
        for (UINT k = 0; params && k < params->cArgs; ++k) {
            // The last argument stands first; the arguments stay the control's.
            const VARIANT& a = params->rgvarg[params->cArgs - 1 - k];
            if (a.vt == VT_BSTR) {
                args[k] = py::str(Utf8FromBstr(a.bstrVal));
            } else if (a.vt & VT_ARRAY) {
                args[k] = py::none();
            } else {
                VARIANT copy = a;
                args[k] = FromVariant(copy);
            }
        }
        // A callback's exception is kept and raised when the member that fired
        // the event returns.
        for (const py::object& callback : std::vector<py::object>(found->second)) {
            try {
                callback(*args);
            } catch (py::error_already_set& e) {
                if (!m_pending) m_pending = std::make_unique<py::error_already_set>(std::move(e));
            }
        }
        return S_OK;
    }
    std::map<DISPID, std::vector<py::object>> m_callbacks;
    std::unique_ptr<py::error_already_set> m_pending;
};

class Control {
public:
    Control() {
        void* object = nullptr;
        const HRESULT hr = OrvantaCreate(IID_ITavlen, &object);
        if (FAILED(hr)) ThrowFailure("creating the control", hr);
        m_control = ComPtr<ITavlen>::Adopt(static_cast<ITavlen*>(object));
    }
    ~Control() {
        CloseWindow();
        Unadvise();
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Calls a method, or gets a property without arguments.
    py::object Call(const std::string& name, const py::args& args) {
        const MemberInfo* m = FindMember(TavlenMembers(), name, MemberKind::Method);
        if (!m) m = FindMember(TavlenMembers(), name, MemberKind::Get);
        if (!m) throw py::attribute_error("the control has no member " + name);
        if (static_cast<int>(args.size()) != m->ParamCount)
            throw py::type_error(std::string(m->Name) + " takes " + std::to_string(m->ParamCount) + " arguments, got " +
                                 std::to_string(args.size()));
        std::vector<Variant> values(args.size());
        for (std::size_t k = 0; k < args.size(); ++k)
            ToVariant(args[k], m->Params[k].Type, std::string(m->Name) + " argument " + m->Params[k].Name, &values[k]);
        return Invoke(*m, values, m->Kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET);
    }

    void Put(const std::string& name, const py::handle& value) {
        const MemberInfo* m = FindMember(TavlenMembers(), name, MemberKind::Put);
        if (!m) {
            if (FindMember(TavlenMembers(), name, MemberKind::Get)) throw py::attribute_error(name + " is read-only");
            throw py::attribute_error("the control has no property " + name);
        }
        std::vector<Variant> values(1);
        ToVariant(value, m->Params[0].Type, std::string(m->Name), &values[0]);
        Invoke(*m, values, DISPATCH_PROPERTYPUT);
    }

    // "method", "property" (get, maybe put) or None for a name.
    static py::object Kind(const std::string& name) {
        if (FindMember(TavlenMembers(), name, MemberKind::Method)) return py::str("method");
        if (FindMember(TavlenMembers(), name, MemberKind::Get) || FindMember(TavlenMembers(), name, MemberKind::Put))
            return py::str("property");
        return py::none();
    }

    static std::vector<std::string> Members() {
        std::vector<std::string> names;
        for (const MemberInfo& m : TavlenMembers())
            if (names.empty() || names.back() != m.Name) names.emplace_back(m.Name);
        return names;
    }

    static std::vector<std::string> Events() {
        std::vector<std::string> names;
        for (const MemberInfo& m : TavlenEvents()) names.emplace_back(m.Name);
        return names;
    }

    // The current image as a (height, width, 4) array of B, G, R, A bytes: a
    // view of the array the control handed out, no copy. None without an image.
    py::object GetImageArray() {
        LONG width = 0, height = 0;
        m_control->get_ImageWidth(&width);
        m_control->get_ImageHeight(&height);
        SAFEARRAY* array = nullptr;
        const HRESULT hr = m_control->GetImageArray(&array);
        RaisePending();
        if (FAILED(hr)) ThrowFailure("GetImageArray", hr);
        if (!array) return py::none();
        py::capsule owner(array, [](void* a) { SafeArrayDestroy(static_cast<SAFEARRAY*>(a)); });
        if (SafeArrayElementCount(array) != static_cast<ULONG>(width) * static_cast<ULONG>(height) * 4)
            throw std::runtime_error("GetImageArray: the array does not match ImageWidth x ImageHeight");
        return py::array_t<std::uint8_t>({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{4}},
                                         static_cast<std::uint8_t*>(array->pvData), owner);
    }

    // A new image from a (height, width, 4) array of B, G, R, A bytes.
    bool LoadFromImageArray(const py::array& pixels) {
        if (pixels.ndim() != 3 || pixels.shape(2) != 4)
            throw py::value_error("LoadFromImageArray takes an array of shape (height, width, 4)");
        const py::ssize_t h = pixels.shape(0), w = pixels.shape(1);
        if (h > std::numeric_limits<std::int32_t>::max() || w > std::numeric_limits<std::int32_t>::max())
            throw py::value_error("image too large");
        // A C-ordered uint8 array is lent to the control as it is: an array
        // descriptor of no elements is pointed at numpy's buffer for the call
        // (the control only reads it) and given back its own before it goes.
        py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> bytes(pixels);
        const auto n = static_cast<std::size_t>(bytes.size());
        if (n > std::numeric_limits<ULONG>::max()) throw py::value_error("image too large");
        SafeArrayPtr array(SafeArrayCreateVector(VT_UI1, 0, 0));
        if (!array.Get()) throw std::bad_alloc();
        SAFEARRAY* raw = array.Get();
        struct Lend {
            SAFEARRAY* a;
            ~Lend() {
                a->pvData = nullptr;
                a->rgsabound[0].cElements = 0;
            }
        } lend{raw};
        raw->pvData = const_cast<std::uint8_t*>(bytes.data());
        raw->rgsabound[0].cElements = static_cast<ULONG>(n);
        VARIANT_BOOL result = VARIANT_FALSE;
        const HRESULT hr = m_control->LoadFromImageArray(&raw, static_cast<LONG>(w), static_cast<LONG>(h), &result);
        RaisePending();
        if (FAILED(hr)) ThrowFailure("LoadFromImageArray", hr);
        return result != VARIANT_FALSE;
    }

    // Calls callback(*arguments) whenever the event fires.
    void On(const std::string& event, const py::object& callback) {
        const MemberInfo* e = FindMember(TavlenEvents(), event, MemberKind::Method);
        if (!e) throw py::value_error("the control has no event " + event);
        if (!callback || !PyCallable_Check(callback.ptr())) throw py::type_error("the callback must be callable");
        Advise();
        m_sink.m_callbacks[e->Id].push_back(callback);
    }

    // A headless window of that client size for the control (made the first
    // time, sized and painted every time): what it shows, and where files are
    // dropped, without a window system.
    void Window(int width, int height) {
        if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) throw py::value_error("window sides are 0..65535");
        CTavlen& control = Impl();
        if (!m_site) {
            m_site = std::make_unique<ui::HeadlessWindowSite>(0, 0);
            m_site->SetTimerSink([&control](unsigned id) { control.WindowProc(ui::WM_TIMER, id, 0); });
            control.SetWindowSite(m_site.get());
            control.WindowProc(ui::WM_CREATE, 0, 0);
        }
        m_site->SetClientSize(width, height);
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(width, height));
        control.WindowProc(ui::WM_PAINT, 0, 0);
        RaisePending();
    }

    // Drops files on the window, as a file manager would.
    void Drop(const std::vector<std::string>& paths) {
        if (!m_site) throw std::runtime_error("there is no window: call window(width, height) first");
        ui::DroppedFiles files;
        files.Paths = paths;
        Impl().WindowProc(ui::WM_DROPFILES, ui::DropHandle(&files), 0);
        RaisePending();
    }

private:
    // Every control this module makes is a CTavlen (OrvantaCreate makes nothing else).
    CTavlen& Impl() { return *static_cast<CTavlen*>(m_control.Get()); }

    void CloseWindow() {
        if (!m_site) return;
        Impl().WindowProc(ui::WM_DESTROY, 0, 0);
        Impl().SetWindowSite(nullptr);
        m_site.reset();
    }

    py::object Invoke(const MemberInfo& m, std::vector<Variant>& values, WORD flags) {
        // The member table's names are the control's dispatch names.
        Bstr name(m.Name);
        LPOLESTR names[1] = {name.Get()};
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = m_control->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr)) ThrowFailure(std::string("looking up ") + m.Name, hr);
        std::vector<VARIANT> reversed(values.rbegin(), values.rend());  // IDispatch takes them last-first
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, static_cast<UINT>(reversed.size()),
                          flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        Variant result;
        UINT argErr = 0;
        hr = m_control->Invoke(id, IID_NULL, 0, flags, &params, flags == DISPATCH_PROPERTYPUT ? nullptr : &result, nullptr, &argErr);
        RaisePending();
        if (FAILED(hr)) ThrowFailure(m.Name, hr);
        return FromVariant(result);
    }

    void RaisePending() {
        if (m_sink.m_pending) {
            std::unique_ptr<py::error_already_set> e = std::move(m_sink.m_pending);
            throw std::move(*e);
        }
    }

    void Advise() {
        if (m_point) return;
        ComPtr<IConnectionPointContainer> container;
        HRESULT hr = m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Out()));
        if (FAILED(hr)) ThrowFailure("IConnectionPointContainer", hr);
        ComPtr<IConnectionPoint> point;
        hr = container->FindConnectionPoint(DIID__ITavlenEvents, point.Out());
        if (FAILED(hr)) ThrowFailure("FindConnectionPoint", hr);
        hr = point->Advise(static_cast<IDispatch*>(&m_sink), &m_cookie);
        if (FAILED(hr)) ThrowFailure("Advise", hr);
        m_point = std::move(point);
    }

    void Unadvise() {
        if (m_point) m_point->Unadvise(m_cookie);
        m_point = ComPtr<IConnectionPoint>();
    }

    ComPtr<ITavlen> m_control;
    EventSink m_sink;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
    std::unique_ptr<ui::HeadlessWindowSite> m_site;
};

}  // namespace

PYBIND11_MODULE(_orvanta, m) {
    m.doc() = "The Orvanta image-editing control";
    py::class_<Control>(m, "_Control")
        .def(py::init<>())
        .def("_call", &Control::Call)
        .def("_put", &Control::Put)
        .def_static("_kind", &Control::Kind)
        .def_static("members", &Control::Members)
        .def_static("events", &Control::Events)
        .def("GetImageArray", &Control::GetImageArray)
        .def("LoadFromImageArray", &Control::LoadFromImageArray, py::arg("pixels"))
        .def("on", &Control::On, py::arg("event"), py::arg("callback"))
        .def("window", &Control::Window, py::arg("width"), py::arg("height"))
        .def("drop", &Control::Drop, py::arg("paths"));
}

}  // namespace orv::python
