// Why the last file operation of a thread failed: the reason is kept per
// thread, like the system's own last-error value, and shared by both backends.
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/imaging/Files.h"

namespace orv::img {

namespace {

thread_local std::string t_lastFileError;

}  // namespace

const std::string& LastFileError() { return t_lastFileError; }
void SetLastFileError(std::string reason) { t_lastFileError = std::move(reason); }
void ClearLastFileError() { t_lastFileError.clear(); }

std::string FileErrorText(int error) {
    if (error == ENOENT) return "no such file";
    return std::strerror(error);
}

}  // namespace orv::img
