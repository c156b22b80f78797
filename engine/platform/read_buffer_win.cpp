#include "platform/read_buffer.h"

namespace qor::platform {

// Windows gives large pages only to a process with the right to lock memory: ordinary memory.
ReadBuffer::ReadBuffer(std::size_t size) : size_(size), data_(new unsigned char[size]) {}

ReadBuffer::~ReadBuffer() { delete[] data_; }

void ReadBuffer::expect_long_run() {}

}  // namespace qor::platform
