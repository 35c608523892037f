#pragma once
// Small helpers shared by the tests: images with known pixels, and reading them back.
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/Tavlen.h"
#include "engine/ImageEngine.h"
#include "platform/com/ComPtr.h"

namespace orv::test {

// Starts a new w x h history whose pixels come from f(x, y).
inline void LoadPixels(CImageEngine& e, int w, int h, const std::function<std::uint32_t(int, int)>& f) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = f(x, y);
            std::memcpy(&bytes[(static_cast<std::size_t>(y) * w + x) * 4], &v, 4);
        }
    e.NewImage(w < 4 ? 4 : w, h < 4 ? 4 : h);
    if (w >= 4 && h >= 4) {
        e.LockPixels();
        std::memcpy(e.Pixels, bytes.data(), bytes.size());
        e.UnlockPixels();
    }
}

// Starts a one-image history of any size, 1 x 1 included (NewImage wants
// sides of 4 or more), holding the given pixels row by row.
inline void LoadAnySize(CImageEngine& e, int w, int h, const std::vector<std::uint32_t>& pixels) {
    e.Empty();
    std::unique_ptr<img::Bitmap> image = img::Bitmap::Create(w, h);
    if (!image || pixels.size() != static_cast<std::size_t>(w) * h) return;
    std::memcpy(image->Bits(), pixels.data(), pixels.size() * 4);
    e.Images[0] = std::move(image);
    e.Widths[0] = w;
    e.Heights[0] = h;
    e.Current = 0;
    e.Count = 1;
}

inline std::uint32_t PixelAt(const CImageEngine& e, int x, int y) {
    std::uint32_t v = 0;
    e.CurrentImage()->GetPixel(x, y, &v);
    return v;
}

// All pixels of the current image, row by row.
inline std::vector<std::uint32_t> AllPixels(const CImageEngine& e) {
    const std::vector<std::uint8_t> b = e.ImageBytes();
    std::vector<std::uint32_t> out(b.size() / 4);
    std::memcpy(out.data(), b.data(), b.size());
    return out;
}

// An edit that makes a history step and marks pixel (0, 0) with a value.
inline void MarkEdit(CImageEngine& e, std::uint32_t mark) {
    e.RunInPlace([mark](std::uint32_t* px, int, int) { px[0] = mark; });
}

inline ComPtr<ITavlen> NewControl() { return ComPtr<ITavlen>::Adopt(CTavlen::Create()); }
inline CTavlen& Impl(const ComPtr<ITavlen>& c) { return *static_cast<CTavlen*>(c.Get()); }

// The IUnknown and type-information half of an event sink that lives on the
// test's stack: it counts its references and answers only IDispatch; the
// sink itself implements Invoke.
class SinkBase : public IDispatch {
public:
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IDispatch && riid != IID_IUnknown) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override { return --m_refs; }
    HRESULT ORV_STDCALL GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    ULONG Refs() const { return m_refs; }

private:
    ULONG m_refs = 0;
};

// "" when the two images of width w agree, else where they first differ.
inline std::string FirstDifference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int w) {
    if (got.size() != want.size()) return "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            std::ostringstream s;
            s << "first difference at (" << i % w << ", " << i / w << "): got 0x" << std::hex << got[i] << ", want 0x"
              << want[i];
            return s.str();
        }
    return "";
}

}  // namespace orv::test
