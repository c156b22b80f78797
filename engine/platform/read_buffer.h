// The buffer of a long run of large reads, such as the digest's.
#pragma once

#include <cstddef>

namespace qor::platform {

// Starts on ordinary memory, which suits a small file. Once a read has filled it, a long file
// follows: on Linux the buffer then moves to memory that the kernel can back with one huge
// page, since the kernel's copy into a megabyte of small pages costs about three times as
// much. Its content is not kept across that move.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t size);
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Called after a read that filled the buffer and whose bytes have been used.
    void expect_long_run();

private:
    std::size_t size_;
    unsigned char* data_;
    bool on_large_page_ = false;
};

}  // namespace qor::platform
