#include "host/start_heap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The heap a start writes into is there before it is written: every page of the headroom is
// resident once the pages are made present, and the heap kept the headroom it was grown by.
TEST(StartHeap, TheHeapGrowsByItsHeadroomAndItsPagesArePresentBeforeTheyAreWritten)
{
    StartHeap heap;
    const StartHeap::Range range = heap.waitForPages();
    ASSERT_NE(range.begin, nullptr) << "the heap was not grown";
    const auto length = std::size_t(range.end - range.begin);
    // The growth is the headroom less what was still free at the top of the heap.
    EXPECT_GE(length, StartHeap::kHeadroom / 2);

    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    ASSERT_EQ(mincore(const_cast<char *>(range.begin), length, resident.data()), 0);
    std::size_t present = 0;
    for (unsigned char flags : resident)
        present += flags & 1;
    EXPECT_EQ(present, resident.size());
    heap.release();
}

// Until the first frame releases the heap, its top stays, as the other core may still read it;
// the release does not wait for that core, and once its reading has ended, freed memory at the
// top goes back to the system again.
TEST(StartHeap, OnceReleasedAndReadTheHeapGivesItsFreedTopBackAgain)
{
    StartHeap heap;
    const char *const grown = static_cast<char *>(sbrk(0));
    heap.release();
    heap.waitForPages();
    void *block = std::malloc(std::size_t(1) << 20);
    std::free(block);
    EXPECT_LT(static_cast<char *>(sbrk(0)), grown);
}

} // namespace
