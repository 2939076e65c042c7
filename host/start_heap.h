#pragma once

#include <cstddef>
#include <mutex>
#include <thread>

// A start writes several megabytes of fresh heap before its first frame (widgets, style data,
// text layouts, the window's backing store), and each page faults on its first write. Where
// the kernel's fault path is slow, as under virtualisation, where one fault costs over ten
// microseconds, those faults are the largest single cost of the start. StartHeap grows the
// heap once, before the application object, by what a start writes, and makes its pages
// present and touches them on another core, so that the main thread writes into memory that
// is already there.
class StartHeap {
public:
    // What a start writes before its first frame, the backing store included, with room.
    static constexpr std::size_t kHeadroom = std::size_t(8) << 20;

    StartHeap();
    ~StartHeap() = default;   // stops reading the pages
    StartHeap(const StartHeap &) = delete;
    StartHeap &operator=(const StartHeap &) = delete;

    // Ends the touching of the pages and brings back the allocator's usual padding and
    // trimming, so that freed memory goes back to the system again; for once the first frame
    // is painted. Until then, and until the other core has stopped reading it, the heap never
    // shrinks. Never waits for that core.
    void release();

    // The part of the heap made present (empty when the heap could not be grown), once the
    // pages are there.
    struct Range {
        const char *begin = nullptr;
        const char *end = nullptr;
    };
    Range waitForPages();

private:
    static void giveBackTheTop();

    Range _range;
    // Who ends last, the reading or the release, gives the heap its usual trimming back.
    std::mutex _handOff;
    bool _reading = false;
    bool _released = false;
    std::jthread _populating;
};
