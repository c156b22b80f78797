// What this process holds at a moment (Linux: /proc/self; Windows: its handles and working set):
// open file descriptors and the resident memory.
#pragma once

#ifdef _WIN32
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qor::test {

#ifdef _WIN32
inline PROCESS_MEMORY_COUNTERS memory_counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        throw std::runtime_error("cannot read the process's memory counters");
    return counters;
}

// Windows has handles where POSIX has descriptors.
inline std::size_t open_descriptor_count() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) throw std::runtime_error("cannot count handles");
    return count;
}

inline std::size_t resident_bytes() { return memory_counters().WorkingSetSize; }

inline std::size_t peak_resident_bytes() { return memory_counters().PeakWorkingSetSize; }
#else
inline std::size_t open_descriptor_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;  // the listing's own descriptor
}

inline std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages)) throw std::runtime_error("cannot read /proc/self/statm");
    return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The highest resident memory of the process so far (VmHWM).
inline std::size_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    throw std::runtime_error("cannot read VmHWM from /proc/self/status");
}
#endif

}  // namespace qor::test
