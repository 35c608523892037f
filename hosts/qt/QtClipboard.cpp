/*
 * Carries pictures, text and private formats between the control and QClipboard, converting
 * between packed DIBs, BMP files and QImage on the way. Writing runs from Open through Empty or
 * SetData, which build one ControlOffer in m_pending, to Close, which hands it to the system.
 * Reading goes through Offer, so an opener sees its own unfinished offer first. g_holder lets one
 * QtClipboard at a time be open in the process, whatever its mode.
 */
#include "hosts/qt/QtClipboard.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <cstring>

#include "platform/imaging/Codecs.h"

namespace orv::qt {

namespace {

constexpr std::size_t FileHeaderSize = 14;
const QString BmpType = QStringLiteral("image/bmp");
const QString PngType = QStringLiteral("image/png");
const QString QtImageType = QStringLiteral("application/x-qt-image");

// Values are put together byte by byte, so pointer alignment and the machine's byte order do not
// matter. Callers must have checked the range.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Formats other than CF_DIB and CF_TEXT travel as raw bytes under this type: format 1000 becomes
// application/x-orvanta-clipboard-format-1000.
QString FormatType(unsigned format) {
    return QStringLiteral("application/x-orvanta-clipboard-format-%1").arg(format);
}

// An offer made by the control: the DIB block as a BMP file, and on request
// the same picture as PNG or as an image, so that programs that read neither
// BMP nor DIB can paste it too. Each is made only when someone asks.
class ControlOffer final : public QMimeData {
public:
    void SetBmp(QByteArray bmp) { m_bmp = std::move(bmp); }
    bool HasBmp() const { return !m_bmp.isEmpty(); }

    // The base class lists what it stores; the picture types are made on request and must be added
    // here. QMimeData's hasImage depends on application/x-qt-image being listed.
    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        if (HasBmp()) list << BmpType << PngType << QtImageType;
        return list;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        if (!HasBmp() || (type != BmpType && type != PngType && type != QtImageType))
            return QMimeData::retrieveData(type, metaType);
        if (type == BmpType) return m_bmp;
        // m_bmp comes from BmpFileFromDib and is longer than the file header, so the subtraction
        // cannot wrap. The picture is decoded anew for each request.
        const auto* dib = reinterpret_cast<const std::uint8_t*>(m_bmp.constData()) + FileHeaderSize;
        const QImage image = ImageFromDib(dib, static_cast<std::size_t>(m_bmp.size()) - FileHeaderSize);
        if (type == QtImageType) return image;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

private:
    QByteArray m_bmp;
};

// The clipboard of this process that is open now.
const QtClipboard* g_holder = nullptr;

}  // namespace

// The sum is kept in 64 bits so that a huge colour count fails the size check instead of wrapping.
// A 40-byte header with 8 bits a pixel and a colour count of 0 has 256 entries of 4 bytes, so the
// bits start at 40 + 1024 = 1064. *offset is written on success only.
bool PackedDibBitsOffset(const std::uint8_t* dib, std::size_t size, std::size_t* offset) {
    if (!dib || size < 12) return false;
    const std::uint32_t headerSize = Le32(dib);
    std::uint64_t bits = 0;
    if (headerSize == 12) {  // a core header: 3-byte colour entries
        const std::uint32_t bpp = Le16(dib + 10);
        bits = 12 + (bpp <= 8 ? (std::uint64_t{1} << bpp) * 3 : 0);
    } else if (headerSize >= 40 && headerSize <= size) {
        const std::uint32_t bpp = Le16(dib + 14), compression = Le32(dib + 16), used = Le32(dib + 32);
        std::uint64_t masks = 0;
        if (headerSize == 40 && compression == 3) masks = 12;  // BI_BITFIELDS after a plain header
        if (headerSize == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
        // A stated colour count is taken at any depth; a count of 0 means a full table up to 8
        // bits and none above.
        const std::uint64_t entries = used ? used : (bpp <= 8 ? std::uint64_t{1} << bpp : 0);
        bits = headerSize + masks + entries * 4;
    } else {
        return false;
    }
    if (bits > size) return false;
    *offset = static_cast<std::size_t>(bits);
    return true;
}

QByteArray BmpFileFromDib(const std::uint8_t* dib, std::size_t size) {
    std::size_t bits = 0;
    if (!PackedDibBitsOffset(dib, size, &bits) || size > 0xFFFFFFFFu - FileHeaderSize) return {};
    QByteArray file(static_cast<qsizetype>(FileHeaderSize + size), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(file.data());
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(p + 2, static_cast<std::uint32_t>(FileHeaderSize + size));
    // Counted from the start of the file: bits at 1064 in the DIB are at 1078 here.
    PutLe32(p + 10, static_cast<std::uint32_t>(FileHeaderSize + bits));
    std::memcpy(p + FileHeaderSize, dib, size);
    return file;
}

std::vector<std::uint8_t> DibFromBmpFile(const QByteArray& file) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    const auto size = static_cast<std::size_t>(file.size());
    if (size < FileHeaderSize + 12 || p[0] != 'B' || p[1] != 'M') return {};
    const std::uint8_t* dib = p + FileHeaderSize;
    const std::size_t dibSize = size - FileHeaderSize;
    std::size_t bits = 0;
    if (!PackedDibBitsOffset(dib, dibSize, &bits)) return {};
    // With a 40-byte header, no table and a file offset of 70, bytes 54 to 69 are left out. A
    // packed DIB has no field that could record such a gap.
    const std::uint64_t fileBits = Le32(p + 10);
    // Bits that the file keeps further on are moved up to the table; an
    // offset into the header or past the end means "right after the table".
    if (fileBits > FileHeaderSize + bits && fileBits < size) {
        std::vector<std::uint8_t> out(dib, dib + bits);
        out.insert(out.end(), p + fileBits, p + size);
        return out;
    }
    return std::vector<std::uint8_t>(dib, dib + dibSize);
}

std::vector<std::uint8_t> DibFromImage(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    const int w = rgb.width(), h = rgb.height();
    // Rows are padded to a multiple of 4 bytes: 3 pixels are 72 bits, (72 + 31) / 32 gives 3
    // words, so 12 bytes, the last 3 of them zero.
    const std::size_t row = (static_cast<std::size_t>(w) * 24 + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + row * static_cast<std::size_t>(h), 0);
    PutLe32(&dib[0], 40);
    PutLe32(&dib[4], static_cast<std::uint32_t>(w));
    PutLe32(&dib[8], static_cast<std::uint32_t>(h));  // positive: the bottom row first
    dib[12] = 1;
    dib[14] = 24;
    PutLe32(&dib[20], static_cast<std::uint32_t>(row * static_cast<std::size_t>(h)));
    for (int y = 0; y < h; ++y)
        std::memcpy(&dib[40 + static_cast<std::size_t>(h - 1 - y) * row], rgb.constScanLine(y), static_cast<std::size_t>(w) * 3);
    return dib;
}

QImage ImageFromDib(const std::uint8_t* dib, std::size_t size) {
    std::unique_ptr<img::Bitmap> bitmap = img::DecodeDib(dib, size);
    if (!bitmap) return {};
    QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    // Rows are copied one at a time because the two strides may differ; source pixels are taken as
    // 4 bytes.
    for (int y = 0; y < bitmap->Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap->Bits() + static_cast<std::size_t>(y) * bitmap->Stride(),
                    static_cast<std::size_t>(bitmap->Width()) * 4);
    return image;
}

// ---------------------------------------------------------------- the clipboard

QtClipboard::QtClipboard(QClipboard::Mode mode) : m_mode(mode) {}

// Without this, g_holder would keep pointing at a destroyed object and every later Open would
// fail.
QtClipboard::~QtClipboard() {
    if (m_open) Close();
}

bool QtClipboard::Open() {
    if (m_open || g_holder || !QGuiApplication::clipboard()) return false;
    m_open = true;
    g_holder = this;
    m_pending.reset();
    return true;
}

bool QtClipboard::Close() {
    if (!m_open) return false;
    // The state is cleared before the hand-over, so code that runs on the clipboard's change
    // signal can open it again. setMimeData takes ownership, hence release().
    m_open = false;
    if (g_holder == this) g_holder = nullptr;
    if (m_pending) QGuiApplication::clipboard()->setMimeData(m_pending.release(), m_mode);
    return true;
}

// Readers see the empty offer at once, and Close publishes it even if nothing is set after this.
bool QtClipboard::Empty() {
    if (!m_open) return false;
    // The offer replaces everything on the clipboard when this opening closes.
    m_pending = std::make_unique<ControlOffer>();
    return true;
}

bool QtClipboard::SetData(unsigned format, std::vector<std::uint8_t> data) {
    if (!m_open) return false;
    // Setting without Empty also starts a fresh offer: the system's earlier contents are replaced
    // on Close, not merged.
    if (!m_pending) m_pending = std::make_unique<ControlOffer>();
    auto* offer = static_cast<ControlOffer*>(m_pending.get());
    if (format == ui::CF_DIB) {
        QByteArray bmp = BmpFileFromDib(data.data(), data.size());
        if (bmp.isEmpty()) return false;
        offer->SetBmp(std::move(bmp));
    } else if (format == ui::CF_TEXT) {
        offer->setText(QString::fromUtf8(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    } else {
        offer->setData(FormatType(format), QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    }
    return true;
}

// The system's object belongs to QClipboard and may go when the contents change, so callers use it
// at once and do not keep it.
const QMimeData* QtClipboard::Offer() const {
    if (m_pending) return m_pending.get();
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(m_mode) : nullptr;
}

bool QtClipboard::GetData(unsigned format, std::vector<std::uint8_t>& data) const {
    if (!m_open) return false;
    const QMimeData* offer = Offer();
    if (!offer) return false;
    if (format == ui::CF_DIB) {
        std::vector<std::uint8_t> dib;
        // BMP comes first because it keeps the source's depth and colour table. A broken BMP
        // leaves dib empty, and the image is tried instead.
        if (offer->hasFormat(BmpType)) dib = DibFromBmpFile(offer->data(BmpType));
        if (dib.empty() && offer->hasImage()) dib = DibFromImage(qvariant_cast<QImage>(offer->imageData()));
        if (dib.empty()) return false;
        data = std::move(dib);
        return true;
    }
    if (format == ui::CF_TEXT) {
        if (!offer->hasText()) return false;
        const QByteArray text = offer->text().toUtf8();
        data.assign(text.begin(), text.end());
        return true;
    }
    if (!offer->hasFormat(FormatType(format))) return false;
    const QByteArray bytes = offer->data(FormatType(format));
    data.assign(bytes.begin(), bytes.end());
    return true;
}

// Needs no Open. It checks the offered types, not the bytes, so GetData can still fail afterwards,
// for example on a damaged BMP.
bool QtClipboard::IsFormatAvailable(unsigned format) const {
    const QMimeData* offer = Offer();
    if (!offer) return false;
    if (format == ui::CF_DIB) return offer->hasFormat(BmpType) || offer->hasImage();
    if (format == ui::CF_TEXT) return offer->hasText();
    return offer->hasFormat(FormatType(format));
}

}  // namespace orv::qt
