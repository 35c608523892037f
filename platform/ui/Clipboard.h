#pragma once
// The clipboard as the control uses it: opened, emptied (which makes the
// opener its owner), given data in numbered formats and closed again. Only
// one opener at a time; Open fails while someone else holds it. Reading a
// format needs it open too, as on the system; asking whether a format is
// there does not. MemoryClipboard is an in-process one for tests and the
// scripting host; a window system's clipboard stands behind the others.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace orv::ui {

// The formats, with their system values.
constexpr unsigned CF_TEXT = 1;  // text, here UTF-8 without a terminating zero
constexpr unsigned CF_DIB = 8;   // a packed DIB: BITMAPINFOHEADER or larger, masks or colours, bits

// A packed DIB of a bitmap (RGB24 or ARGB32, colour only): a 40-byte
// BITMAPINFOHEADER for 24 bits per pixel, uncompressed, no colour table, then
// the rows bottom row first, each padded to a multiple of 4 bytes, then
// spareBytes zero bytes (the clipboard's block has 4 after the rows). Empty
// when the bitmap cannot be read.
std::vector<std::uint8_t> PackDib24(const img::Bitmap& bitmap, std::size_t spareBytes = 0);

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False while it is open already or held by someone else.
    virtual bool Open() = 0;
    // False when it was not open.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Removes every format; only while open.
    virtual bool Empty() = 0;
    // Replaces one format's data; only while open.
    virtual bool SetData(unsigned format, std::vector<std::uint8_t> data) = 0;
    // Copies one format's data out; false when not open or the format is not there.
    virtual bool GetData(unsigned format, std::vector<std::uint8_t>& data) const = 0;
    // Hands one format's data to read(data, size), in place where the
    // clipboard can (a large image is not copied first); false, without a
    // call, when not open or the format is not there.
    virtual bool ReadData(unsigned format, const std::function<void(const std::uint8_t*, std::size_t)>& read) const;
    virtual bool IsFormatAvailable(unsigned format) const = 0;

    // Open, empty, put one format, close: what a program does to put data on it.
    // False when it cannot be opened.
    bool Put(unsigned format, std::vector<std::uint8_t> data);
    // Open, empty, close. False when it cannot be opened.
    bool Clear();
};

class MemoryClipboard final : public Clipboard {
public:
    bool Open() override;
    bool Close() override;
    bool IsOpen() const override { return m_open; }
    bool Empty() override;
    bool SetData(unsigned format, std::vector<std::uint8_t> data) override;
    bool GetData(unsigned format, std::vector<std::uint8_t>& data) const override;
    bool ReadData(unsigned format, const std::function<void(const std::uint8_t*, std::size_t)>& read) const override;
    bool IsFormatAvailable(unsigned format) const override { return m_data.count(format) != 0; }

    // Another program holding it: Open fails until Unlock.
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool Locked() const { return m_locked; }

private:
    std::map<unsigned, std::vector<std::uint8_t>> m_data;
    bool m_open = false;
    bool m_locked = false;
};

}  // namespace orv::ui
