#include "platform/ui/Clipboard.h"

#include <cstring>

namespace orv::ui {

namespace {
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> PackDib24(const img::Bitmap& bitmap, std::size_t spareBytes) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const bool rgb = bitmap.Format() == img::PixelFormat::Rgb24;
    const int bytes = rgb ? 3 : 4;
    const std::size_t row = (static_cast<std::size_t>(w) * 24 + 31) / 32 * 4;
    const std::size_t size = row * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> dib(40 + size + spareBytes, 0);
    Put32(&dib[0], 40);
    Put32(&dib[4], static_cast<std::uint32_t>(w));
    Put32(&dib[8], static_cast<std::uint32_t>(h));
    Put16(&dib[12], 1);
    Put16(&dib[14], 24);
    Put32(&dib[20], static_cast<std::uint32_t>(size));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Bits() + static_cast<std::size_t>(y) * bitmap.Stride();
        std::uint8_t* dst = &dib[40 + static_cast<std::size_t>(h - 1 - y) * row];
        // RGB24 rows are DIB rows already, padding included.
        if (rgb && static_cast<std::size_t>(bitmap.Stride()) == row) {
            std::memcpy(dst, src, row);
            continue;
        }
        for (int x = 0; x < w; ++x, src += bytes, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return dib;
}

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

bool MemoryClipboard::ReadData(unsigned format, const std::function<void(const std::uint8_t*, std::size_t)>& read) const {
    if (!m_open) return false;
    const auto it = m_data.find(format);
    if (it == m_data.end()) return false;
    read(it->second.data(), it->second.size());
    return true;
}

bool Clipboard::ReadData(unsigned format, const std::function<void(const std::uint8_t*, std::size_t)>& read) const {
    std::vector<std::uint8_t> data;
    if (!GetData(format, data)) return false;
    read(data.data(), data.size());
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
