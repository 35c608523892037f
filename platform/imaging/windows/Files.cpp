// File access of the Windows backend on the Win32 file API, with our UTF-8
// paths turned into UTF-16. Reads take a file in one pass; writes replace a
// regular file through a temporary file beside it and MoveFileExW, and write
// straight into a device or a pipe.
#include "platform/imaging/FileReading.h"
#include "platform/imaging/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include "platform/imaging/windows/Gdiplus.h"

namespace orv::img {

namespace {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h) {
        Close();
        m_h = h;
    }
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h) != 0;
    }

private:
    HANDLE m_h;
};

bool Fail(const char* reason) {
    SetLastFileError(reason);
    return false;
}

bool FailErrno(int error) {
    SetLastFileError(FileErrorText(error));
    return false;
}

// The reason for a system error code: the phrases the other backend gives
// for the same causes, the system's own message for the rest.
std::string Win32ErrorText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return FileErrorText(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return FileErrorText(EACCES);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "file in use";
        case ERROR_DIRECTORY:
            return FileErrorText(ENOTDIR);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorText(ENOSPC);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return FileErrorText(ENOMEM);
        case ERROR_WRITE_PROTECT:
            return FileErrorText(EROFS);
        case ERROR_FILENAME_EXCED_RANGE:
            return FileErrorText(ENAMETOOLONG);
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return FileErrorText(EPIPE);
        case ERROR_PIPE_BUSY:
            return "no reader on the pipe";
        default: break;
    }
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = n ? win::Utf8(text, static_cast<int>(n)) : std::string();
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

bool FailWin32(DWORD error) {
    SetLastFileError(Win32ErrorText(error));
    return false;
}

// A name with a NUL character in it would reach the system cut short at the
// NUL and so name another file: it names no file at all.
bool NameUsable(const std::string& path) {
    if (path.empty()) return FailErrno(ENOENT);
    if (path.find('\0') != std::string::npos) return Fail("file name holds a NUL character");
    return true;
}

// Names in the device namespace (\\.\pipe\x, \\.\COM1) are never replaced:
// where nothing answers, nothing is created either.
bool DeviceName(const std::wstring& path) { return path.rfind(L"\\\\.\\", 0) == 0; }
bool PipeName(const std::wstring& path) {
    return DeviceName(path) && path.size() > 9 && _wcsnicmp(path.c_str() + 4, L"pipe\\", 5) == 0;
}

// Writes everything; ReadFile and WriteFile take at most a DWORD at a time.
bool WriteAll(HANDLE h, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, data, step, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Reads until `have` reaches `until` or the file ends; false with the system
// error set on failure. A pipe whose writer has closed it or gone has ended.
bool ReadUntil(HANDLE h, std::vector<std::uint8_t>& out, std::size_t& have, std::size_t until, bool& ended) {
    while (have < until) {
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(until - have, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(h, out.data() + have, step, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_HANDLE_EOF) {
                ended = true;
                return true;
            }
            SetLastError(error);
            return false;
        }
        if (n == 0) {
            ended = true;
            return true;
        }
        have += n;
    }
    return true;
}

// Writes into a device or a pipe that is open already.
bool WriteInto(Handle& h, const std::uint8_t* data, std::size_t size) {
    if (!WriteAll(h.Get(), data, size)) return FailWin32(GetLastError());
    if (!h.Close()) return FailWin32(GetLastError());
    return true;
}

// Replaces a regular file, or makes a new one, through a temporary file beside
// it and a rename. attributes: the old file's, or INVALID_FILE_ATTRIBUTES.
bool ReplaceRegular(const std::wstring& target, DWORD attributes, const std::uint8_t* data, std::size_t size) {
    const std::size_t split = target.find_last_of(L"\\/:");
    const std::wstring folder = split == std::wstring::npos ? std::wstring() : target.substr(0, split + 1);
    const std::wstring name = split == std::wstring::npos ? target : target.substr(split + 1);
    if (name.empty()) return FailErrno(EISDIR);

    // Hidden by its leading dot only (the attribute would pass on to the new
    // file), beside the target so the rename stays on one volume, and short
    // enough that a long target name leaves room for the suffix.
    const std::wstring stem = folder + L"." + name.substr(0, 200) + L".";
    std::wstring temp;
    Handle file(INVALID_HANDLE_VALUE);
    for (unsigned attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
        const unsigned long long salt = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                        (GetTickCount64() * 2654435761u) ^ (attempt * 0x9E3779B9u) ^
                                        reinterpret_cast<std::uintptr_t>(&temp);
        wchar_t suffix[8];
        for (int i = 0; i < 6; ++i) suffix[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[(salt >> (6 * i)) % 36];
        suffix[6] = L'\0';
        temp = stem + suffix;
        file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid() && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return FailWin32(GetLastError());
    }
    if (!file.Valid()) return FailWin32(ERROR_FILE_EXISTS);

    DWORD error = 0;
    if (!WriteAll(file.Get(), data, size) || !FlushFileBuffers(file.Get())) error = GetLastError();
    if (!file.Close() && !error) error = GetLastError();
    // The new file keeps the old one's hidden and system marks.
    const DWORD keep = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (!error && keep && !SetFileAttributesW(temp.c_str(), keep)) error = GetLastError();
    if (!error && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error) {
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temp.c_str());
        return FailWin32(error);
    }
    return true;
}

// The file a symbolic link (or junction) finally names, as a path of its
// volume; the path itself when it is no link or cannot be resolved.
std::wstring FinalName(HANDLE h, const std::wstring& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    std::wstring name(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n >= name.size()) {
        name.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= name.size()) return path;
    name.resize(n);
    return name;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::size_t peekBytes,
                   FirstBytesCheck firstBytes) {
    out.clear();
    if (!NameUsable(path)) return false;
    // Backup semantics let a folder open too, so that it is told apart from a
    // file we may not read.
    Handle h(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return FailWin32(GetLastError());
    const DWORD type = GetFileType(h.Get());
    const bool regular = type == FILE_TYPE_DISK;
    std::uint64_t fileSize = 0;
    if (regular) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h.Get(), &info)) return FailWin32(GetLastError());
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FailErrno(EISDIR);
        fileSize = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
        if (fileSize > maxBytes) return Fail("too large");
    }
    return ReadOpenFile(
        out, maxBytes, peekBytes, firstBytes, regular, fileSize,
        [&](std::vector<std::uint8_t>& buffer, std::size_t& have, std::size_t until, bool& ended) {
            return ReadUntil(h.Get(), buffer, have, until, ended);
        },
        [] { return FailWin32(GetLastError()); });
}

bool FileOpensForReading(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    Handle h(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return false;
    if (GetFileType(h.Get()) != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h.Get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReplaceFileContents(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (!NameUsable(path)) return false;
    const std::wstring wide = win::Wide(path);
    // Opening for writing without creating tells what stands there (and that
    // we may write it: a file we may not write is not replaced behind its
    // owner's back either) and changes nothing yet.
    Handle h(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.Valid()) {
        // A console, a device such as NUL, or a pipe is written straight into.
        if (GetFileType(h.Get()) != FILE_TYPE_DISK) return WriteInto(h, data, size);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const std::wstring target = FinalName(h.Get(), wide, attributes);
        h.Close();
        const DWORD targetAttributes = GetFileAttributesW(target.c_str());
        // The read-only mark says the file is not to be written; an
        // administrator's open need not refuse it, so it is heeded here.
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_READONLY))
            return FailErrno(EACCES);
        return ReplaceRegular(target, targetAttributes, data, size);
    }
    const DWORD error = GetLastError();
    if (PipeName(wide) && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PIPE_BUSY)) return Fail("no reader on the pipe");
    if (DeviceName(wide)) return FailWin32(error);
    if (error == ERROR_ACCESS_DENIED) {
        // A folder does not open this way: say what it is.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FailErrno(EISDIR);
        return FailWin32(error);
    }
    if (error != ERROR_FILE_NOT_FOUND) return FailWin32(error);
    if (path.back() == '/' || path.back() == '\\') return FailErrno(EISDIR);
    // Nothing stands there yet: a new file.
    return ReplaceRegular(wide, INVALID_FILE_ATTRIBUTES, data, size);
}

}  // namespace orv::img
