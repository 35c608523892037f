#include "platform/ui/Clipboard.h"

namespace orv::ui {

bool MemoryClipboard::Open() {
    if (m_open || m_locked) return false;
    m_open = true;
    return true;
}

bool MemoryClipboard::Close() {
    if (!m_open) return false;
    m_open = false;
    return true;
}

bool MemoryClipboard::Empty() {
    if (!m_open) return false;
    m_data.clear();
    return true;
}

bool MemoryClipboard::SetData(unsigned format, std::vector<std::uint8_t> data) {
    if (!m_open) return false;
    m_data[format] = std::move(data);
    return true;
}

bool MemoryClipboard::GetData(unsigned format, std::vector<std::uint8_t>& data) const {
    if (!m_open) return false;
    const auto it = m_data.find(format);
    if (it == m_data.end()) return false;
    data = it->second;
    return true;
}

bool Clipboard::Put(unsigned format, std::vector<std::uint8_t> data) {
    if (!Open()) return false;
    Empty();
    SetData(format, std::move(data));
    Close();
    return true;
}

bool Clipboard::Clear() {
    if (!Open()) return false;
    Empty();
    Close();
    return true;
}

}  // namespace orv::ui
