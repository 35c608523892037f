// The memory of the automation types on Linux: BSTRs with their byte-count
// prefix, one-dimensional SAFEARRAYs with their element type kept just
// before the descriptor (where the system's own arrays keep it), VARIANTs.
// The elements of an array live in pixel memory: pixel arrays of whole images
// are their largest use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/ComTypes.h"
#include "platform/com/Ole.h"
#include "platform/com/Interfaces.h"
#include "platform/imaging/PixelMemory.h"

namespace orv {

namespace {

struct ArrayBlock {
    std::uint32_t vt;
    SAFEARRAY array;
};

ArrayBlock* BlockOf(SAFEARRAY* a) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(a) - offsetof(ArrayBlock, array));
}

}  // namespace

// ---------------------------------------------------------------- BSTR

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    if (bytes > 0x7FFFFFF0u) return nullptr;
    auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    if (text && length) std::memcpy(chars, text, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
    if (!text) return nullptr;
    UINT n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<std::uint8_t*>(text) - sizeof prefix, sizeof prefix);
    return prefix / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t));
}

// ---------------------------------------------------------------- SAFEARRAY

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    ULONG size = 0;
    switch (vt) {
        case VT_UI1: size = 1; break;
        case VT_I4: size = 4; break;
        default: return nullptr;
    }
    auto* block = new (std::nothrow) ArrayBlock{};
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY* a = &block->array;
    a->cDims = 1;
    a->fFeatures = FADF_HAVEVARTYPE;
    a->cbElements = size;
    a->rgsabound[0] = {elements, lowerBound};
    if (elements) {
        a->pvData = static_cast<std::size_t>(elements) > SIZE_MAX / size ? nullptr : img::AllocatePixels(std::size_t{elements} * size);
        if (!a->pvData) {
            delete block;
            return nullptr;
        }
    }
    return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    img::FreePixels(a->pvData);
    delete BlockOf(a);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(a->rgsabound[0].lLbound + static_cast<std::int64_t>(a->rgsabound[0].cElements) - 1);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = static_cast<VARTYPE>(BlockOf(a)->vt);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
    if (!a || a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

// ---------------------------------------------------------------- VARIANT

void VariantInit(VARIANT* v) {
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
                case VT_BSTR: SysFreeString(v->bstrVal); break;
                case VT_UNKNOWN:
                case VT_DISPATCH:
                    if (v->punkVal) v->punkVal->Release();
                    break;
                default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

// A global block: its size, then the bytes (aligned for any type).
namespace {
struct alignas(std::max_align_t) BlockHeader {
    std::size_t Size;
};
BlockHeader* HeaderOf(HGLOBAL block) { return static_cast<BlockHeader*>(block) - 1; }
}  // namespace

HGLOBAL GlobalBlockAlloc(std::size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->Size = size;
    return header + 1;
}
void* GlobalBlockLock(HGLOBAL block) { return block; }
void GlobalBlockUnlock(HGLOBAL) {}
std::size_t GlobalBlockSize(HGLOBAL block) { return block ? HeaderOf(block)->Size : 0; }
void GlobalBlockFree(HGLOBAL block) {
    if (block) std::free(HeaderOf(block));
}

}  // namespace orv
