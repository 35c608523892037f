// Members whose behaviour is not built yet: they answer E_NOTIMPL, and the
// README's status table lists them.
#include "control/Tavlen.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::DrawImage(BSTR) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::Copy() { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::Paste() { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::Cut() { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ScrollWindowVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ScrollWindowVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ScrollWindowColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ScrollWindowColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ImageStyle(LONG*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ImageStyle(LONG) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ImageTransparency1(BYTE*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ImageTransparency1(BYTE) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ImageTransparency2(BYTE*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ImageTransparency2(BYTE) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ImageMaskColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ImageMaskColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_UseImageMaskColor(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_UseImageMaskColor(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_IsClipboardAvailable(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_CopyCutAvailable(VARIANT_BOOL*) { return E_NOTIMPL; }

}  // namespace orv
