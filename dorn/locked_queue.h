#pragma once
// A FIFO queue shared between threads: any thread pushes, a consumer blocks in pop until there
// is something to take.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <queue>
#include <utility>

namespace dorn {

template <class T, class Queue = std::queue<T>>
class locked_queue {
  public:
    void push(T element) {
        std::lock_guard lock(mutex);
        queue.push(std::move(element));
        notified = true;
        // Woken under the lock, so a waiter can never miss the element just pushed.
        condition.notify_one();
    }

    // Blocks until an element is there; the oldest one is taken.
    T pop() {
        std::unique_lock lock(mutex);
        if (queue.empty()) {
            notified = false;
            for (;;) {
                condition.wait(lock);
                // Anything but a push (a spurious wake-up) leaves notified clear: wait again.
                if (!notified) continue;
                notified = false;
                if (!queue.empty()) break;
            }
        }
        T element = std::move(queue.front());
        queue.pop();
        return element;
    }

    // Takes the oldest element if there is one; never blocks.
    std::optional<T> try_pop() {
        std::lock_guard lock(mutex);
        if (queue.empty()) return std::nullopt;
        std::optional<T> element(std::move(queue.front()));
        queue.pop();
        return element;
    }

  private:
    std::mutex mutex;
    Queue queue;
    std::condition_variable condition;
    bool notified = false;
};

} // namespace dorn
