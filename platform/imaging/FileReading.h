#pragma once
// Inside the imaging platform: the one-pass read of ReadFileBytes once the
// file is open, shared by both backends, which bring their own read call.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/imaging/Files.h"

namespace orv::img {

// readUntil(out, have, until, ended) reads into out[have, until) until it is
// full or the file ends (then ended = true), moving have on; false when the
// system fails. readFailed() records the system's reason and returns false.
// regular: the file is a regular one of regularSize bytes (read in one
// request), otherwise a stream read in growing steps. The first peekBytes
// come in on their own and go to firstBytes, which may stop the read.
template <class ReadUntil, class ReadFailed>
bool ReadOpenFile(std::vector<std::uint8_t>& out, std::size_t maxBytes, std::size_t peekBytes,
                  FirstBytesCheck firstBytes, bool regular, std::uint64_t regularSize, ReadUntil readUntil,
                  ReadFailed readFailed) {
    try {
        std::size_t have = 0;
        bool ended = false;
        // The first bytes come in on their own, so that a file that is no
        // image is left after a few bytes however long it is.
        const std::size_t peek = std::min(peekBytes, maxBytes);
        out.resize(peek);
        if (!readUntil(out, have, peek, ended)) return readFailed();
        if (firstBytes && !firstBytes(out.data(), have)) {
            out.clear();
            return false;
        }
        // The rest: a regular file in one request of its size and one byte
        // more, to see that it has ended; a stream (or a file that grew) in
        // growing steps, one byte beyond the limit telling "too large".
        if (regular && !ended) {
            out.resize(std::max(have, static_cast<std::size_t>(regularSize)) + 1);
            if (!readUntil(out, have, out.size(), ended)) return readFailed();
            out.resize(have);
        }
        const std::size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
        std::size_t room = std::max<std::size_t>(have * 2, std::size_t{1} << 16);
        while (!ended && have < limit) {
            room = std::min(std::max(room, have + 1), limit);
            out.resize(room);
            if (!readUntil(out, have, room, ended)) return readFailed();
            room = room > limit / 2 ? limit : room * 2;
        }
        if (have > maxBytes) {
            out.clear();
            SetLastFileError("too large");
            return false;
        }
        out.resize(have);
    } catch (const std::bad_alloc&) {
        out.clear();
        SetLastFileError(FileErrorText(ENOMEM));
        return false;
    }
    return true;
}

}  // namespace orv::img
