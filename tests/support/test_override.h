// A function a test may put in place of the real clock or pause. Setting it while another thread
// calls through it is safe: each call works on a copy taken under the lock.
#pragma once

#include <functional>
#include <mutex>

template <typename Signature>
class TestOverride {
public:
    void Set(std::function<Signature> function) {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = std::move(function);
    }

    // The chosen function, or an empty one when the real one is to be used.
    std::function<Signature> Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return function_;
    }

private:
    std::mutex mutex_;
    std::function<Signature> function_;
};
