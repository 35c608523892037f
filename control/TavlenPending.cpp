// Members whose behaviour is not built yet: they answer E_NOTIMPL, and the
// README's status table lists them.
#include "control/Tavlen.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::get_ScrollWindowVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ScrollWindowVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::get_ScrollWindowColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT ORV_STDCALL CTavlen::put_ScrollWindowColor(OLE_COLOR) { return E_NOTIMPL; }

}  // namespace orv
