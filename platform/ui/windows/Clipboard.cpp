// The system clipboard: the data is copied into and out of global memory
// blocks, which the system owns once they are set.
#include <cstring>
#include <string>

#include "platform/ui/windows/SystemClipboard.h"
#include "platform/imaging/windows/Gdiplus.h"

namespace orv::ui::win {

namespace {

// Our text format travels as the system's UTF-16 one.
UINT SystemFormat(unsigned format) { return format == CF_TEXT ? CF_UNICODETEXT : format; }

// A movable block holding a copy of size bytes; null when none can be had.
HGLOBAL CopyToGlobal(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block || size == 0) return block;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

SystemClipboard::~SystemClipboard() { Close(); }

void SystemClipboard::SetOwner(WindowHandle owner) {
    if (owner == m_owner) return;
    Close();
    m_owner = owner;
}

bool SystemClipboard::Open() {
    // The system lets a window open it again while it has it open; ours does
    // not, as the interface says.
    if (m_open || !m_owner || !OpenClipboard(m_owner)) return false;
    m_open = true;
    return true;
}

bool SystemClipboard::Close() {
    if (!m_open) return false;
    m_open = false;
    CloseClipboard();
    return true;
}

bool SystemClipboard::Empty() { return m_open && EmptyClipboard(); }

bool SystemClipboard::SetData(unsigned format, std::vector<std::uint8_t> data) {
    if (!m_open) return false;
    HGLOBAL block = nullptr;
    if (format == CF_TEXT) {
        const std::wstring text =
            img::win::Wide(std::string(reinterpret_cast<const char*>(data.data()), data.size()));
        block = CopyToGlobal(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    } else {
        block = CopyToGlobal(data.data(), data.size());
    }
    if (!block) return false;
    if (!SetClipboardData(SystemFormat(format), block)) {
        GlobalFree(block);  // still ours when the system refused it
        return false;
    }
    return true;
}

bool SystemClipboard::GetData(unsigned format, std::vector<std::uint8_t>& data) const {
    if (!m_open) return false;
    HANDLE block = GetClipboardData(SystemFormat(format));
    if (!block) return false;
    const SIZE_T size = GlobalSize(block);
    const void* p = size ? GlobalLock(block) : nullptr;
    if (size && !p) return false;
    if (format == CF_TEXT) {
        // Up to the first NUL, which the block need not hold.
        const auto* text = static_cast<const wchar_t*>(p);
        std::size_t length = 0;
        const std::size_t most = size / sizeof(wchar_t);
        while (length < most && text[length] != L'\0') ++length;
        const std::string utf8 = img::win::Utf8(text, static_cast<int>(length));
        data.assign(utf8.begin(), utf8.end());
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        data.assign(bytes, bytes + size);
    }
    if (p) GlobalUnlock(block);
    return true;
}

bool SystemClipboard::ReadData(unsigned format,
                               const std::function<void(const std::uint8_t*, std::size_t)>& read) const {
    if (format == CF_TEXT) return Clipboard::ReadData(format, read);
    if (!m_open) return false;
    HANDLE block = GetClipboardData(SystemFormat(format));
    if (!block) return false;
    // The block may be larger than what was put in it; readers of a format
    // know its length from its contents.
    const SIZE_T size = GlobalSize(block);
    const void* p = size ? GlobalLock(block) : nullptr;
    if (size && !p) return false;
    // The block is unlocked however the reader ends.
    struct Unlock {
        HANDLE block;
        const void* p;
        ~Unlock() {
            if (p) GlobalUnlock(block);
        }
    } unlock{block, p};
    read(static_cast<const std::uint8_t*>(p), size);
    return true;
}

bool SystemClipboard::IsFormatAvailable(unsigned format) const {
    return IsClipboardFormatAvailable(SystemFormat(format)) != 0;
}

}  // namespace orv::ui::win
