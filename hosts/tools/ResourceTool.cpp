// orvanta-resources: writes the Windows resource files of Orvanta.dll from
// the drawings kept as text in resources/ (run by the Windows build):
//   orvanta-resources cursor IN.cursor OUT.cur [16]   a cursor, monochrome or 16 colours
//   orvanta-resources bitmap IN.picture OUT.bmp 4|24  a bitmap, 16 colours or 24-bit
// A picture file: "orvanta-picture 1", '#' comments, "size W H",
// "colour C RRGGBB" for each character C used, then H rows of W characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Cursors.h"
#include "platform/ui/Pictures.h"

namespace {

// The 16 colours of the classic VGA palette, the one 16-colour cursors use.
constexpr std::uint32_t Vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutRgbQuad(std::vector<std::uint8_t>& out, std::uint32_t rgb) {
    out.push_back(static_cast<std::uint8_t>(rgb));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(0);
}
void PutInfoHeader(std::vector<std::uint8_t>& out, int w, int h, int bits, std::uint32_t imageBytes, int colours) {
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, static_cast<std::uint32_t>(h));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(colours));
    Put32(out, 0);
}
std::size_t RowBytes(int w, int bits) { return (static_cast<std::size_t>(w) * bits + 31) / 32 * 4; }

int Nearest16(std::uint32_t rgb) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long d = 0;
        for (int s = 0; s < 24; s += 8) {
            const long a = (rgb >> s) & 0xFF, b = (Vga[i] >> s) & 0xFF;
            d += (a - b) * (a - b);
        }
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

using Picture = orv::ui::PictureImage;

bool ReadPicture(const std::string& path, Picture& p, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path, false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    if (!orv::ui::ParsePicture(text.str(), p, &why)) return error = path + ": " + why, false;
    return true;
}

std::vector<std::uint8_t> Bitmap(const Picture& p, int bits) {
    const std::size_t row = RowBytes(p.Width, bits);
    const std::uint32_t image = static_cast<std::uint32_t>(row * static_cast<std::size_t>(p.Height));
    const int colours = bits == 4 ? 16 : 0;
    std::vector<std::uint8_t> out{'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    Put32(out, offset + image);
    Put32(out, 0);
    Put32(out, offset);
    PutInfoHeader(out, p.Width, p.Height, bits, image, colours);
    for (int i = 0; i < colours; ++i) PutRgbQuad(out, Vga[i]);
    for (int y = p.Height - 1; y >= 0; --y) {  // bottom-up
        std::vector<std::uint8_t> bytes(row, 0);
        for (int x = 0; x < p.Width; ++x) {
            const std::uint32_t c = p.Rgb[static_cast<std::size_t>(y) * p.Width + x];
            if (bits == 4) {
                bytes[x / 2] |= static_cast<std::uint8_t>(Nearest16(c) << (x % 2 ? 0 : 4));
            } else {
                bytes[3 * x] = static_cast<std::uint8_t>(c);
                bytes[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                bytes[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// A .cur file: one image, its XOR bitmap (1 or 4 bits) and AND mask; the
// mask is set where the cursor is transparent.
std::vector<std::uint8_t> Cursor(const orv::ui::CursorImage& c, int bits) {
    const std::size_t xorRow = RowBytes(c.Width, bits), andRow = RowBytes(c.Width, 1);
    const int colours = bits == 4 ? 16 : 2;
    const std::uint32_t bytes = static_cast<std::uint32_t>(40 + 4 * colours + (xorRow + andRow) * c.Height);
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 2);  // a cursor
    Put16(out, 1);
    out.push_back(static_cast<std::uint8_t>(c.Width));
    out.push_back(static_cast<std::uint8_t>(c.Height));
    out.push_back(static_cast<std::uint8_t>(bits == 4 ? 16 : 2));
    out.push_back(0);
    Put16(out, static_cast<unsigned>(c.HotX));
    Put16(out, static_cast<unsigned>(c.HotY));
    Put32(out, bytes);
    Put32(out, 6 + 16);
    PutInfoHeader(out, c.Width, 2 * c.Height, bits, static_cast<std::uint32_t>((xorRow + andRow) * c.Height), 0);
    if (bits == 4) {
        for (const std::uint32_t v : Vga) PutRgbQuad(out, v);
    } else {
        PutRgbQuad(out, 0x000000);
        PutRgbQuad(out, 0xFFFFFF);
    }
    auto pixel = [&](int x, int y) { return c.Pixels[static_cast<std::size_t>(y) * c.Width + x]; };
    for (int y = c.Height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(xorRow, 0);
        for (int x = 0; x < c.Width; ++x) {
            if (pixel(x, y) != 0xFFFFFFFFu) continue;  // black and transparent are index 0
            if (bits == 4) row[x / 2] |= static_cast<std::uint8_t>(15 << (x % 2 ? 0 : 4));
            else row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = c.Height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(andRow, 0);
        for (int x = 0; x < c.Width; ++x)
            if ((pixel(x, y) >> 24) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "orvanta-resources: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Fail("usage: orvanta-resources cursor IN OUT [16] | bitmap IN OUT 4|24");
    const std::string what = argv[1], in = argv[2], outPath = argv[3];
    if (what == "cursor") {
        const int bits = argc > 4 && std::string(argv[4]) == "16" ? 4 : 1;
        orv::ui::CursorImage image;
        if (!orv::ui::LoadCursorImage(in, image)) return Fail("cannot read the cursor " + in);
        if (!Write(outPath, Cursor(image, bits))) return Fail("cannot write " + outPath);
        return 0;
    }
    if (what == "bitmap") {
        const int bits = argc > 4 ? std::atoi(argv[4]) : 24;
        if (bits != 4 && bits != 24) return Fail("a bitmap has 4 or 24 bits a pixel");
        Picture p;
        std::string error;
        if (!ReadPicture(in, p, error)) return Fail(error);
        if (!Write(outPath, Bitmap(p, bits))) return Fail("cannot write " + outPath);
        return 0;
    }
    return Fail("unknown resource kind " + what);
}
