#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "platform/read_buffer.h"

namespace qor::platform {
namespace {

constexpr std::size_t HUGE_PAGE_SIZE = 2 * 1024 * 1024;

unsigned char* ordinary_memory(std::size_t size) {
    // Left uninitialised: clearing it would cost more than hashing a small file.
    auto* memory = static_cast<unsigned char*>(std::malloc(size));
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

ReadBuffer::ReadBuffer(std::size_t size) : size_(size), data_(ordinary_memory(size)) {}

ReadBuffer::~ReadBuffer() { std::free(data_); }

void ReadBuffer::expect_long_run() {
    if (on_large_page_) return;
    on_large_page_ = true;
    const std::size_t rounded = (size_ + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE;
    auto* memory = static_cast<unsigned char*>(std::aligned_alloc(HUGE_PAGE_SIZE, rounded));
    if (memory == nullptr) return;            // the ordinary memory serves as well, only slower
    madvise(memory, rounded, MADV_HUGEPAGE);  // best effort: a kernel without huge pages ignores it
    std::free(data_);
    data_ = memory;
}

}  // namespace qor::platform
