// A thread for tests that builds natively and with MinGW's win32 thread model, which has no
// std::thread; and ways to give the processor to another thread while waiting for it: a yield,
// which hands it over at once to a thread ready on this core, and a short sleep, for a wait
// that goes on while other programs keep the machine busy (a yield may then hand it to one of
// them for a whole time slice, over and over).
#pragma once

#include <functional>
#include <utility>

#ifdef _WIN32
#include <windows.h>

class TestThread {
  public:
    explicit TestThread(std::function<void()> body) : body_(std::move(body)) {
        handle_ = CreateThread(nullptr, 0, &TestThread::run, this, 0, nullptr);
    }
    ~TestThread() {
        if (handle_ != nullptr) {
            join();
        }
    }
    void join() {
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    static DWORD WINAPI run(void* self) {
        static_cast<TestThread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE handle_;
};

inline void yieldToOtherThreads() {
    SwitchToThread();
}

inline void sleepForOtherThreads() {
    Sleep(1);
}
#else
#include <chrono>
#include <thread>

class TestThread {
  public:
    explicit TestThread(std::function<void()> body) : thread_(std::move(body)) {}
    ~TestThread() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void join() { thread_.join(); }

  private:
    std::thread thread_;
};

inline void yieldToOtherThreads() {
    std::this_thread::yield();
}

inline void sleepForOtherThreads() {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}
#endif
