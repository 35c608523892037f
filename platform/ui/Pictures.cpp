// The text drawings of the control's bitmaps.
#include "platform/ui/Pictures.h"

#include <map>
#include <sstream>

namespace orv::ui {

namespace {

constexpr int MaxPictureSide = 1024;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

bool ParsePicture(std::string_view text, PictureImage& out, std::string* error) {
    std::istringstream in{std::string(text)};
    std::string line;
    auto nextLine = [&] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    if (!nextLine() || line != "orvanta-picture 1") return Fail(error, "not a picture file");
    PictureImage p;
    std::map<char, std::uint32_t> colours;
    std::vector<std::string> rows;
    bool sized = false;
    while (nextLine()) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (rows.empty() && word == "size") {
            if (!(words >> p.Width >> p.Height)) return Fail(error, "bad size line: " + line);
            sized = true;
        } else if (rows.empty() && word == "colour") {
            std::string key, hex;
            words >> key >> hex;
            if (key.size() != 1 || hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Fail(error, "bad colour line: " + line);
            colours[key[0]] = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        } else {
            rows.push_back(line);
        }
    }
    if (!sized || p.Width < 1 || p.Height < 1 || p.Width > MaxPictureSide || p.Height > MaxPictureSide ||
        static_cast<int>(rows.size()) != p.Height)
        return Fail(error, "rows do not match the size");
    p.Rgb.reserve(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height));
    for (const std::string& row : rows) {
        if (static_cast<int>(row.size()) != p.Width) return Fail(error, "a row of the wrong width: " + row);
        for (const char c : row) {
            const auto it = colours.find(c);
            if (it == colours.end()) return Fail(error, "no colour for '" + std::string(1, c) + "'");
            p.Rgb.push_back(it->second);
        }
    }
    out = std::move(p);
    return true;
}

std::unique_ptr<img::Bitmap> PictureBitmap(const PictureImage& picture) {
    if (picture.Width < 1 || picture.Height < 1 ||
        picture.Rgb.size() != static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height))
        return nullptr;
    std::unique_ptr<img::Bitmap> bitmap = img::Bitmap::Create(picture.Width, picture.Height, img::PixelFormat::Rgb24);
    if (!bitmap) return nullptr;
    for (int y = 0; y < picture.Height; ++y) {
        std::uint8_t* p = bitmap->Bits() + static_cast<std::size_t>(y) * bitmap->Stride();
        for (int x = 0; x < picture.Width; ++x, p += 3) {
            const std::uint32_t c = picture.Rgb[static_cast<std::size_t>(y) * picture.Width + x];
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    return bitmap;
}

}  // namespace orv::ui
