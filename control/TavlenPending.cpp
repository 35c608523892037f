// Members whose behaviour is not built yet: they answer E_NOTIMPL, and the
// README's status table lists them.
#include "control/Tavlen.h"

namespace orv {

HRESULT CTavlen::DrawString(BSTR) { return E_NOTIMPL; }
HRESULT CTavlen::DrawImage(BSTR) { return E_NOTIMPL; }
HRESULT CTavlen::Copy() { return E_NOTIMPL; }
HRESULT CTavlen::Paste() { return E_NOTIMPL; }
HRESULT CTavlen::Cut() { return E_NOTIMPL; }
HRESULT CTavlen::get_ScrollWindowVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ScrollWindowVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CTavlen::get_ScrollWindowColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ScrollWindowColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CTavlen::get_SprayRadius(LONG*) { return E_NOTIMPL; }
HRESULT CTavlen::put_SprayRadius(LONG) { return E_NOTIMPL; }
HRESULT CTavlen::get_ToolBrushSize(LONG*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ToolBrushSize(LONG) { return E_NOTIMPL; }
HRESULT CTavlen::get_ToolBrushStyle(LONG*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ToolBrushStyle(LONG) { return E_NOTIMPL; }
HRESULT CTavlen::get_EraserSize(LONG*) { return E_NOTIMPL; }
HRESULT CTavlen::put_EraserSize(LONG) { return E_NOTIMPL; }
HRESULT CTavlen::get_ImageStyle(LONG*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ImageStyle(LONG) { return E_NOTIMPL; }
HRESULT CTavlen::get_ImageTransparency1(BYTE*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ImageTransparency1(BYTE) { return E_NOTIMPL; }
HRESULT CTavlen::get_ImageTransparency2(BYTE*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ImageTransparency2(BYTE) { return E_NOTIMPL; }
HRESULT CTavlen::get_ImageMaskColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CTavlen::put_ImageMaskColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CTavlen::get_UseImageMaskColor(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CTavlen::put_UseImageMaskColor(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CTavlen::get_IsClipboardAvailable(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CTavlen::get_CopyCutAvailable(VARIANT_BOOL*) { return E_NOTIMPL; }

}  // namespace orv
