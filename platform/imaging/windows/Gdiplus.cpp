// Starting GDI+ once for the process, and the string conversions of the
// Windows backend.
#include <string>

#include "platform/imaging/windows/Gdiplus.h"

#include <mutex>

namespace orv::img::win {

bool EnsureGdiplus() {
    static std::once_flag once;
    static bool started = false;
    // Threads arriving during the first call wait here until the attempt is over, so each reads a
    // settled result; a failed start is remembered, not retried.
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // With no output buffer the call only measures. The explicit byte count keeps a terminator out
    // of n: the two bytes of "é" give 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(const wchar_t* text, int length) {
    if (!text || length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    // A length of -1 makes the system count the terminating NUL too: "ab" converts to three bytes,
    // and the last is dropped here.
    if (length < 0 && !out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace orv::img::win
