// The module's bitmaps on Windows: bitmap resources of the DLL (or of the
// program that links the control's code and its resources), read as a
// device-independent section and copied into an RGB24 bitmap.
#include <cstdlib>
#include <vector>

#include "platform/ui/Pictures.h"

#include "platform/crt/windows/Win32.h"

namespace orv::ui {

std::unique_ptr<img::Bitmap> LoadModuleBitmap(int id) {
    HMODULE module = ::orv::win::ThisModule();
    if (!module) return nullptr;
    auto* handle = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!handle) return nullptr;
    std::unique_ptr<img::Bitmap> out;
    BITMAP info{};
    if (GetObjectW(handle, sizeof info, &info) == sizeof info && info.bmWidth > 0 && info.bmHeight != 0) {
        const int w = info.bmWidth, h = std::abs(info.bmHeight);
        // Top-down rows of 32-bit pixels, whatever depth the resource has.
        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof request.bmiHeader;
        request.bmiHeader.biWidth = w;
        request.bmiHeader.biHeight = -h;
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;
        request.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        HDC screen = GetDC(nullptr);
        const int rows = screen ? GetDIBits(screen, handle, 0, static_cast<UINT>(h), pixels.data(), &request,
                                            DIB_RGB_COLORS)
                                : 0;
        if (screen) ReleaseDC(nullptr, screen);
        if (rows == h) {
            PictureImage picture;
            picture.Width = w;
            picture.Height = h;
            picture.Rgb.resize(pixels.size());
            for (std::size_t i = 0; i < pixels.size(); ++i) picture.Rgb[i] = pixels[i] & 0xFFFFFFu;
            out = PictureBitmap(picture);
        }
    }
    DeleteObject(handle);
    return out;
}

}  // namespace orv::ui
