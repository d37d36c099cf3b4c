// The block loop both platforms' file readers share.
#pragma once

#include <cstddef>
#include <string>

// Reads into `bytes` a block at a time, straight into the result (no buffer on the stack), until
// the end or `limit`: a file that grows while it is read is cut there. `read(to, want)` answers
// how many bytes it read, 0 at the end, or a negative count when the read failed. Answers whether
// every read succeeded; after a failure `bytes` is empty.
template <typename Read> bool readInBlocks(std::string& bytes, std::size_t limit, Read read) {
    constexpr std::size_t block = 64 * 1024;
    bytes.clear();
    while (bytes.size() < limit) {
        const std::size_t have = bytes.size();
        const std::size_t want = limit - have < block ? limit - have : block;
        bytes.resize(have + want);
        const long long got = read(bytes.data() + have, want);
        if (got < 0) {
            bytes.clear();
            return false;
        }
        bytes.resize(have + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    return true;
}
