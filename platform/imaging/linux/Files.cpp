#include "platform/imaging/FileReading.h"
#include "platform/imaging/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::img {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (it can report a
    // failed write-back).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool Fail(int error) {
    SetLastFileError(FileErrorText(error));
    return false;
}

bool Fail(const char* reason) {
    SetLastFileError(reason);
    return false;
}

// A name with a NUL character in it would reach the system cut short at the
// NUL and so name another file: it names no file at all.
bool NameUsable(const std::string& path) {
    if (path.empty()) return Fail(ENOENT);
    if (path.find('\0') != std::string::npos) return Fail("file name holds a NUL character");
    return true;
}

// Writes everything, through short writes and interruptions; false with errno
// set on failure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until `have` reaches `until` or the file ends; false with errno set
// on failure.
bool ReadUntil(int fd, std::vector<std::uint8_t>& out, std::size_t& have, std::size_t until, bool& ended) {
    while (have < until) {
        const ssize_t n = ::read(fd, out.data() + have, until - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            ended = true;
            return true;
        }
        have += static_cast<std::size_t>(n);
    }
    return true;
}

// A write into a pipe whose reader has gone raises SIGPIPE, which would end
// the whole process. While this lives the signal is held back for this
// thread, and one raised by our own write is taken off again afterwards.
class HoldBrokenPipe {
public:
    HoldBrokenPipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~HoldBrokenPipe() {
        if (m_raised && !m_wasPending) {
            const timespec now{};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    HoldBrokenPipe(const HoldBrokenPipe&) = delete;
    HoldBrokenPipe& operator=(const HoldBrokenPipe&) = delete;
    void Raised() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
    bool m_raised = false;
};

// Writes into a file that is not to be replaced: a FIFO, a pipe, a device, or
// a regular file reachable only through the path itself (a /proc link to an
// open descriptor, whose target may have no name any more). Opened without
// waiting, so that a FIFO with no reader fails at once; written with blocking
// writes.
bool WriteInto(const std::string& path, const std::uint8_t* data, std::size_t size, bool regular) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (regular ? O_TRUNC : 0)));
    if (fd.Get() < 0) return errno == ENXIO ? Fail("no reader on the pipe") : Fail(errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Fail(errno);
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
    {
        HoldBrokenPipe hold;
        if (!WriteAll(fd.Get(), data, size)) {
            const int error = errno;
            if (error == EPIPE) hold.Raised();
            return Fail(error);
        }
    }
    // Only a regular file has contents to flush; pipes and devices refuse.
    if (S_ISREG(st.st_mode) && ::fsync(fd.Get()) != 0) return Fail(errno);
    if (!fd.Close()) return Fail(errno);
    return true;
}

// Replaces a regular file, or makes a new one, through a temporary file beside
// it and a rename. existing: the file's status when there is one.
bool ReplaceRegular(const std::string& target, const struct stat* existing, const std::uint8_t* data, std::size_t size) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return Fail(EISDIR);
    // A file we may not write is not replaced behind its owner's back either.
    if (existing && ::access(target.c_str(), W_OK) != 0) return Fail(errno);

    // Hidden, beside the target (so the rename stays on one file system), and
    // short enough that a long target name still leaves room for the suffix.
    std::string temp = folder + (folder == "/" ? "" : "/") + "." + name.substr(0, 200) + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) return Fail(errno);
    // The new file takes the old one's permission bits, or those a new file
    // would get under the umask.
    mode_t mode;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    if (!WriteAll(fd.Get(), data, size) || ::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0) error = errno;
    if (!fd.Close() && !error) error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return Fail(error);
    }
    return true;
}

// Where a name that stands for nothing yet is to be created: a dangling
// symbolic link (or a chain of them) is followed to the name it points at.
// False (with a reason) for a loop.
bool CreationTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (hops == 40) return Fail(ELOOP);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return Fail(errno);
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) return Fail(ENOENT);
        if (link.front() == '/') {
            target = link;
        } else {
            const std::size_t slash = target.rfind('/');
            target = slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
        }
    }
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::size_t peekBytes,
                   FirstBytesCheck firstBytes) {
    out.clear();
    if (!NameUsable(path)) return false;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) return Fail(errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Fail(errno);
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (regular && static_cast<std::uint64_t>(st.st_size) > maxBytes) return Fail("too large");
    if (!regular) {
        // A stream is read with blocking reads from here on; a FIFO that has
        // no writer ends at once.
        const int flags = ::fcntl(fd.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
    }
    return ReadOpenFile(
        out, maxBytes, peekBytes, firstBytes, regular, static_cast<std::uint64_t>(st.st_size),
        [&](std::vector<std::uint8_t>& buffer, std::size_t& have, std::size_t until, bool& ended) {
            return ReadUntil(fd.Get(), buffer, have, until, ended);
        },
        [] { return Fail(errno); });
}

bool FileOpensForReading(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return false;
    struct stat st {};
    return ::fstat(fd.Get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ReplaceFileContents(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (!NameUsable(path)) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) return WriteInto(path, data, size, false);
        // A regular file is replaced in its own folder, links resolved. When
        // the resolved name is not the same file (a /proc link to an open
        // descriptor of a file since renamed or deleted), the only way to it
        // is the path itself.
        char buffer[PATH_MAX];
        struct stat real {};
        if (::realpath(path.c_str(), buffer) && ::stat(buffer, &real) == 0 && real.st_dev == st.st_dev &&
            real.st_ino == st.st_ino)
            return ReplaceRegular(buffer, &st, data, size);
        return WriteInto(path, data, size, true);
    }
    if (errno != ENOENT) return Fail(errno);
    if (path.back() == '/') return Fail(EISDIR);
    // Nothing stands there, or a link that points at nothing: the new file
    // goes where the link points, and the link stays.
    std::string target;
    if (!CreationTarget(path, target)) return false;
    return ReplaceRegular(target, nullptr, data, size);
}

}  // namespace orv::img
