// Memory between two no-access pages: a read one byte before or after the accessible pages
// crashes the test instead of passing unnoticed. For tests of code that must stay inside a range.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>

class GuardedMemory {
  public:
    // At least `size` accessible bytes, rounded up to whole pages.
    explicit GuardedMemory(std::size_t size) {
        page_ = pageSize();
        accessible_ = (size + page_ - 1) / page_ * page_;
        const std::size_t total = accessible_ + 2 * page_;
#ifdef _WIN32
        block_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (block_ == nullptr || !VirtualProtect(block_, page_, PAGE_NOACCESS, &old) ||
            !VirtualProtect(block_ + page_ + accessible_, page_, PAGE_NOACCESS, &old)) {
            block_ = nullptr;
        }
#else
        void* block = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        block_ = block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
        if (block_ != nullptr && mprotect(block_ + page_, accessible_, PROT_READ | PROT_WRITE)) {
            munmap(block_, total);
            block_ = nullptr;
        }
#endif
    }

    ~GuardedMemory() {
        if (block_ == nullptr) {
            return;
        }
#ifdef _WIN32
        VirtualFree(block_, 0, MEM_RELEASE);
#else
        munmap(block_, accessible_ + 2 * page_);
#endif
    }

    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    bool valid() const {
        return block_ != nullptr;
    }
    std::size_t accessible() const {
        return accessible_;
    }

    // The accessible bytes begin right after the guard page before them...
    std::uint8_t* first() const {
        return block_ + page_;
    }
    // ...and `size` of them end right at the guard page after them.
    std::uint8_t* last(std::size_t size) const {
        return block_ + page_ + accessible_ - size;
    }
    // The no-access page before the accessible bytes.
    const std::uint8_t* guard() const {
        return block_;
    }
    std::size_t page() const {
        return page_;
    }

    // Makes `count` pages from the accessible page `index` on unreadable, holes in the range:
    // no-access pages or, with `guard`, guard pages on Windows (no-access elsewhere).
    bool makeUnreadable(std::size_t index, std::size_t count, bool guard = false) {
        std::uint8_t* at = first() + index * page_;
#ifdef _WIN32
        DWORD old = 0;
        return VirtualProtect(at, count * page_,
                              guard ? PAGE_READWRITE | PAGE_GUARD : PAGE_NOACCESS, &old) != 0;
#else
        (void)guard;
        return mprotect(at, count * page_, PROT_NONE) == 0;
#endif
    }

  private:
    static std::size_t pageSize() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    std::uint8_t* block_ = nullptr;
    std::size_t page_ = 0;
    std::size_t accessible_ = 0;
};
