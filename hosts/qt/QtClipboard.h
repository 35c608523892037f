#pragma once
// The system clipboard (QClipboard) as the control's clipboard. A CF_DIB
// block crosses as "image/bmp", a BMP file being the 14-byte file header
// before the packed DIB; other programs may also take it as PNG or as an
// image. Reading CF_DIB takes "image/bmp" when it is there and any other
// image the clipboard offers otherwise, as a packed 24-bit DIB. CF_TEXT is
// the clipboard's text, UTF-8.
//
// The system has no opening and closing: Open only keeps two openers of this
// process apart, and what an opener puts goes onto the clipboard as one
// offer when it closes.
#include <QByteArray>
#include <QClipboard>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Clipboard.h"

class QMimeData;

namespace orv::qt {

// The offset of the bits in a packed DIB: header, masks and colour table;
// false when the bytes start no DIB or the bits would start past them.
bool PackedDibBitsOffset(const std::uint8_t* dib, std::size_t size, std::size_t* offset);
// The BMP file of a packed DIB; empty when the bytes are no DIB.
QByteArray BmpFileFromDib(const std::uint8_t* dib, std::size_t size);
// The packed DIB of a BMP file (bits the file keeps apart from the colour
// table are moved up to it); empty when the bytes are no BMP file.
std::vector<std::uint8_t> DibFromBmpFile(const QByteArray& file);
// A packed 24-bit bottom-up DIB of an image (colour only); empty for a null image.
std::vector<std::uint8_t> DibFromImage(const QImage& image);
// The image of a packed DIB, decoded by the control's own reader; null when
// it is none.
QImage ImageFromDib(const std::uint8_t* dib, std::size_t size);

class QtClipboard final : public ui::Clipboard {
public:
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

    // False while this or another clipboard of the process is open, and
    // without a QGuiApplication.
    bool Open() override;
    // Puts what was set since Open on the system clipboard.
    bool Close() override;
    bool IsOpen() const override { return m_open; }
    bool Empty() override;
    bool SetData(unsigned format, std::vector<std::uint8_t> data) override;
    bool GetData(unsigned format, std::vector<std::uint8_t>& data) const override;
    bool IsFormatAvailable(unsigned format) const override;

private:
    // What a reader sees: the offer being put together, else the system's.
    const QMimeData* Offer() const;

    QClipboard::Mode m_mode;
    bool m_open = false;
    std::unique_ptr<QMimeData> m_pending;
};

}  // namespace orv::qt
