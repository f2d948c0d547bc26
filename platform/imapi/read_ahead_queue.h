// Items loaded ahead on threads of their own, in the order a taker will ask for them: opening,
// examining and reading thousands of small files costs a system call each, which then overlaps
// with the taker's work on its own thread. The workers keep at most a window of files and of
// bytes ahead of the item taken last, and each side wakes the other only when it waits, in
// batches, since a wake costs a system call and there is one item to hand over per call.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct ReadAheadLimits {
    size_t files;    // items ahead of the one taken last, at most
    uint64_t bytes;  // bytes loaded in items not yet taken, at most (a worker may pass it by one item)
    size_t batch;    // items a waiting side lets the other get through before it goes on
    size_t workers;  // threads that load
};

// `Item` tells the bytes it holds in a member `loaded`; `State` is each worker's own (an open
// folder, say), made by its default constructor.
template <class Item, class State>
class ReadAheadQueue {
public:
    using Load = std::function<Item(size_t index, State& state)>;

    // `count` items, loaded by `load` (called on the workers only).
    ReadAheadQueue(size_t count, ReadAheadLimits limits, Load load)
        : limits_(limits), load_(std::move(load)), items_(count), ready_(count, 0) {
        if (count == 0) return;
        for (size_t worker = 0; worker < limits_.workers; ++worker) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // No thread to spare: the items are shared among those there are, or the taker
                // loads each itself.
                break;
            }
        }
        if (workers_.empty()) stop_ = true;  // no worker runs to race with
    }

    // Stops the loading (after the items under way) and waits for the workers.
    ~ReadAheadQueue() { Stop(); }
    ReadAheadQueue(const ReadAheadQueue&) = delete;
    ReadAheadQueue& operator=(const ReadAheadQueue&) = delete;

    // Ends the workers now; Take answers false from then on.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    // Items the workers are done with, from the first on without a gap.
    size_t Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }

    // Item `index`, once a worker has loaded it: the items before it are let go. False when no
    // worker runs, or `index` is not after the item taken last (the taker then loads it itself).
    bool Take(size_t index, Item* item) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_ || index < taken_ || index >= items_.size()) return false;
        for (; taken_ < index; ++taken_) {
            ahead_ -= items_[taken_].loaded;
            items_[taken_] = Item();
        }
        if (done_ <= index) {
            // Caught up with the workers: waiting for a batch of items, not one, keeps the threads
            // from waking each other for every item.
            wanted_ = std::min(index + limits_.batch, items_.size());
            takerWaits_ = true;
            if (workersWaiting_ && Roomy()) changed_.notify_all();
            changed_.wait(lock, [&] { return stop_ || done_ >= wanted_ || (done_ > index && workersWaiting_); });
            takerWaits_ = false;
            if (stop_) return false;
        }
        *item = std::move(items_[index]);
        items_[index] = Item();
        ahead_ -= item->loaded;
        taken_ = index + 1;
        if (workersWaiting_ && Roomy()) changed_.notify_all();
        return true;
    }

private:
    void Work() {
        State state;
        for (;;) {
            size_t index;
            bool skipped;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!stop_ && !(next_ < taken_ + limits_.files && (ahead_ < limits_.bytes || next_ <= taken_))) {
                    // Far enough ahead: on again once there is room for a batch.
                    ++workersWaiting_;
                    if (takerWaits_) changed_.notify_all();
                    changed_.wait(lock, [&] { return stop_ || Roomy(); });
                    --workersWaiting_;
                }
                if (stop_ || next_ >= items_.size()) return;
                index = next_++;
                skipped = index < taken_;
            }
            Item item = skipped ? Item() : load_(index, state);
            std::lock_guard<std::mutex> lock(mutex_);
            if (index >= taken_) {
                ahead_ += item.loaded;
                items_[index] = std::move(item);
            }
            ready_[index] = 1;
            while (done_ < items_.size() && ready_[done_]) ++done_;
            if (takerWaits_ && done_ >= wanted_) changed_.notify_all();
        }
    }

    // Whether the workers have room for a batch of items ahead.
    bool Roomy() const {
        return next_ + limits_.batch <= taken_ + limits_.files && (ahead_ <= limits_.bytes / 2 || next_ <= taken_);
    }

    const ReadAheadLimits limits_;
    const Load load_;
    std::vector<Item> items_;  // by index, until taken
    std::vector<char> ready_;  // by index: whether a worker is done with it

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t done_ = 0;     // items before the first a worker is not done with
    size_t taken_ = 0;    // items handed over or let go
    size_t next_ = 0;     // the next item for a worker to take on
    size_t wanted_ = 0;   // items loaded that a waiting taker waits for
    uint64_t ahead_ = 0;  // bytes loaded in items not yet taken
    bool stop_ = false;
    bool takerWaits_ = false;
    size_t workersWaiting_ = 0;
    std::vector<std::thread> workers_;
};
