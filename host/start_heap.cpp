#include "start_heap.h"

#include "engine/first_frame.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Blocks up to this size come from the heap rather than from mappings of their own, so that
// the window's backing store (1280 × 720 × 4 bytes) lands in the memory made present. glibc
// raises its own threshold to such sizes once the first large block is freed.
constexpr int kMmapThreshold = 4 << 20;
// glibc's own padding of each heap growth, and its own threshold for giving the top of the heap
// back to the system.
constexpr int kUsualTopPad = 128 << 10;
constexpr int kUsualTrimThreshold = 128 << 10;
// Never reached: the heap keeps its top, and the pages read on the other core stay mapped.
constexpr int kNoTrim = std::numeric_limits<int>::max();
// Taken until the heap grows: below the default threshold, so they come from the heap.
constexpr std::size_t kProbeBlock = std::size_t(120) << 10;
constexpr int kMostProbes = 128;

} // namespace

StartHeap::StartHeap()
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TOP_PAD, int(kHeadroom));
    // A read of a page the heap has just given back would be a crash: until the reading has
    // ended and the heap is released, freed memory at the top stays in the heap.
    mallopt(M_TRIM_THRESHOLD, kNoTrim);
    // The next growth of the heap brings the padding: small blocks are taken until it grows.
    char *const before = static_cast<char *>(sbrk(0));
    std::vector<void *> blocks;
    blocks.reserve(kMostProbes);
    while (sbrk(0) == before && blocks.size() < kMostProbes)
        blocks.push_back(std::malloc(kProbeBlock));
    for (void *block : blocks)
        std::free(block);
    char *const after = static_cast<char *>(sbrk(0));
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    char *const begin = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1));
    if (after <= begin)
        return;
    _range = {begin, after};
    // Present and writable without being written: safe while the main thread already allocates
    // from them. A kernel without the call (before 5.14) leaves the pages to fault as usual.
    // Under a hypervisor that shadows the guest's page tables, a page the kernel made present
    // still traps on its first access from user space, at a cost close to that of the fault
    // itself: one read a page, here, takes that trap off the main thread. Reads never change
    // what the main thread writes, and their values are dropped.
    _reading = true;
    _populating = std::jthread([this, begin, after, page](std::stop_token stop) {
        // Without the pages made present, a read would only map the zero page.
        engine::traceStartStep("start heap populating");
        if (madvise(begin, std::size_t(after - begin), MADV_POPULATE_WRITE) == 0) {
            engine::traceStartStep("start heap present");
            for (const char *at = begin; at < after && !stop.stop_requested(); at += page)
                (void)__atomic_load_n(at, __ATOMIC_RELAXED);
            engine::traceStartStep("start heap read");
        }
        const std::lock_guard lock(_handOff);
        _reading = false;
        if (_released)
            giveBackTheTop();
    });
#endif
}

void StartHeap::release()
{
    // The reading stops at its next page; whichever of the two ends last lets the heap shrink,
    // so the first frame never waits for the other core.
    _populating.request_stop();
    const std::lock_guard lock(_handOff);
    _released = true;
    if (!_reading)
        giveBackTheTop();
}

void StartHeap::giveBackTheTop()
{
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, kUsualTopPad);
#if defined(MADV_POPULATE_WRITE)
    mallopt(M_TRIM_THRESHOLD, kUsualTrimThreshold);
#endif
#endif
}

StartHeap::Range StartHeap::waitForPages()
{
    if (_populating.joinable())
        _populating.join();
    return _range;
}
