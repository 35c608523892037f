// Members of files, pixel arrays, orientation, scaling and histograms.
#include <cstring>

#include "control/Tavlen.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::LoadImage(BSTR FileName, VARIANT_BOOL* result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = VARIANT_FALSE;
        // A failed load leaves the control as it was, so the view needs no refresh.
        if (!m_engine.LoadImage(Utf8FromBstr(FileName))) return S_OK;
        RefreshImageFrames();
        *result = VARIANT_TRUE;
        ResetTracks();
        UpdateView();
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::SaveImage(BSTR FileName, LONG nType, VARIANT_BOOL* result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = VARIANT_FALSE;
        if (m_engine.Count != 0) *result = ToVariantBool(m_engine.SaveImage(Utf8FromBstr(FileName), nType));
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_JpegQuality(LONG* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = m_engine.JpegQuality;
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_JpegQuality(LONG newVal) {
    return Guarded([&] { m_engine.JpegQuality = newVal < 0 ? 0 : (newVal > 100 ? 100 : newVal); });
}

HRESULT ORV_STDCALL CTavlen::GetImageArray(SAFEARRAY** result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = nullptr;
        // The copy is read straight from the current image: the history, Modified
        // and the redo chain stay exactly as they were.
        img::Bitmap* image = m_engine.CurrentImage();
        if (!image) return S_OK;
        img::BitmapData lock{};
        if (image->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &lock) != img::Status::Ok) return S_OK;
        const std::size_t bytes = static_cast<std::size_t>(lock.Width) * lock.Height * 4;
        if (bytes <= 0xFFFFFFFFu) {
            if (SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes))) {
                std::memcpy(a->pvData, lock.Scan0, bytes);
                *result = a;
            }
        }
        image->UnlockBits(&lock);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::LoadFromImageArray(SAFEARRAY** pArray, LONG Width, LONG Height, VARIANT_BOOL* result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = VARIANT_FALSE;
        if (!pArray || !*pArray) return S_OK;
        SAFEARRAY* a = *pArray;
        const std::size_t bytes = static_cast<std::size_t>(SafeArrayElementCount(a)) * a->cbElements;
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
            // The array is given back to the caller's access count even when
            // the load runs out of memory.
            bool loaded = false;
            Guarded([&] {
                loaded = m_engine.LoadFromImageArray(static_cast<const std::uint8_t*>(data), bytes, Width, Height);
            });
            SafeArrayUnaccessData(a);
            *result = ToVariantBool(loaded);
            // The new image may have another size: the regions follow its frame.
            if (loaded) RefreshImageFrames();
        }
        UpdateView();
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::RotateFlip(LONG nType) {
    // A quarter turn swaps the sides: the regions follow the new frame.
    return Refreshed([&] {
        m_engine.RotateFlip(nType);
        RefreshImageFrames();
    });
}

HRESULT ORV_STDCALL CTavlen::ScaleImage(DOUBLE ScaleX, DOUBLE ScaleY) {
    return Guarded([&] {
        Guarded([&] { m_engine.ScaleImage(ScaleX, ScaleY); });
        RefreshImageFrames();
        UpdateView();
    });
}

// One histogram as a new array of 256 int32, or null without an image.
static SAFEARRAY* HistogramArray(CImageEngine& engine, int channel) {
    if (!engine.ComputeHistogram(channel)) return nullptr;
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 256);
    if (a) std::memcpy(a->pvData, engine.Histogram.data(), 256 * sizeof(LONG));
    return a;
}

HRESULT ORV_STDCALL CTavlen::GetRHistogram(SAFEARRAY** result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = HistogramArray(m_engine, 2);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::GetGHistogram(SAFEARRAY** result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = HistogramArray(m_engine, 1);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::GetBHistogram(SAFEARRAY** result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = HistogramArray(m_engine, 0);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::GetLHistogram(SAFEARRAY** result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = HistogramArray(m_engine, -1);
        return S_OK;
    });
}

}  // namespace orv
