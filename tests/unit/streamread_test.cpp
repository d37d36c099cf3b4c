// Reading a file's bytes from an open stream: to its end or to the limit, across the blocks it
// reads in, and nothing at all from a stream that fails on the way.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "reload/streamread.h"

namespace {

// Deterministic bytes of every value, so a block appended twice or out of order shows.
std::string bytesOfSize(std::size_t size) {
    std::string text(size, '\0');
    unsigned seed = 99;
    for (char& c : text) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return text;
}

TEST(StreamRead, ReadsToTheEndOrTheLimitAcrossBlocks) {
    constexpr std::size_t block = 64 * 1024;
    struct Case {
        std::size_t size;
        std::size_t limit;
    };
    const Case cases[] = {
        {0, SIZE_MAX},
        {10, SIZE_MAX},
        {10, 0},
        {10, 10},
        {10, 3},
        {block, SIZE_MAX},
        {block, block},
        {3 * block + 17, SIZE_MAX},
        {3 * block + 17, block + 1}, // the limit falls inside the second block
        {3 * block + 17, 2 * block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        const std::string text = bytesOfSize(c.size);
        std::istringstream in(text);
        std::string bytes = "stale";
        EXPECT_TRUE(readStream(in, bytes, c.limit));
        EXPECT_EQ(bytes, text.substr(0, c.limit));
    }
}

// A stream whose device fails after `good` bytes, as a read error on a disk does.
class FailingBuffer : public std::streambuf {
  public:
    explicit FailingBuffer(std::size_t good) : text_(bytesOfSize(good)) {}

  protected:
    int_type underflow() override {
        if (served_) {
            throw std::runtime_error("read error");
        }
        served_ = true;
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(text_[0]);
    }

  private:
    std::string text_;
    bool served_ = false;
};

TEST(StreamRead, AStreamThatFailsOnTheWayGivesNoBytes) {
    FailingBuffer buffer(100 * 1024);
    std::istream in(&buffer);
    std::string bytes = "stale";
    EXPECT_FALSE(readStream(in, bytes, SIZE_MAX));
    EXPECT_EQ(bytes, "");

    // Within the bytes it can serve, the same stream reads well.
    FailingBuffer early(100 * 1024);
    std::istream limited(&early);
    EXPECT_TRUE(readStream(limited, bytes, 1000));
    EXPECT_EQ(bytes, bytesOfSize(1000));
}

} // namespace
