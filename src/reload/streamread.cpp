#include "reload/streamread.h"

#include <algorithm>

bool readStream(std::istream& in, std::string& bytes, std::size_t limit) {
    bytes.clear();
    // In blocks rather than character by character: a timecycle file is read in a few calls.
    char block[64 * 1024];
    while (bytes.size() < limit) {
        in.read(block, static_cast<std::streamsize>(std::min(sizeof block, limit - bytes.size())));
        if (in.gcount() <= 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}
