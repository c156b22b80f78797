/*
 * Checks the file digest against known SHA-256 values and its errors against the file system's
 * exception type. Each table case writes its content to a scratch file, hashes that file and
 * compares the hexadecimal text. The error tests use the same scratch folder without a parameter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "scratch_folder.h"
#include "transfer.h"

namespace fs = std::filesystem;

namespace {

// Fixed content whose digests were computed apart from this program, with sha256sum.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // The shifted term changes the sequence every 2048 bytes: byte 0 is 0, byte 2048 is 1. Without
    // it the content would repeat every 256 bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 11)) % 256);
    return bytes;
}

struct DigestCase {
    const char* name;
    std::string content;
    const char* expected;
};

class Sha256FileErrors : public testing::Test {
protected:
    // Must come before folder_, which is initialised from it.
    qor::test::ScratchFolder scratch_{"sha256"};
    const fs::path& folder_ = scratch_.path();
};

class Sha256File : public Sha256FileErrors, public testing::WithParamInterface<DigestCase> {};

TEST_P(Sha256File, GivesTheKnownDigest) {
    const fs::path file = folder_ / "data.bin";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is hashed. Binary mode keeps line-end bytes unchanged.
    std::ofstream(file, std::ios::binary) << GetParam().content;
    EXPECT_EQ(qor::sha256_file(file), GetParam().expected);
}

// The sizes lie on and just past multiples of 1048576 bytes; 3145733 is three of them plus 5.
const DigestCase cases[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"ExactlyOneRead", pattern(1048576), "34edabe4c332d3aefe75d1484f1e014925e10955bb4ba0a398abae061bea72c7"},
    {"OneReadAndAByte", pattern(1048577), "f82352844ae07f46c805fca30227a72205ffeb29fd618012014ee42882b4840e"},
    {"ExactlyTwoReads", pattern(2097152), "95d78aafb8784a84cbff6599972c4703e39040ee00ed3cf3e068cac7e1761b8a"},
    {"ThreeReadsAndATail", pattern(3145733),
     "a92ecca108d6f905c752f26abf1a40bac64e2161d040a4caa9fe5ace87e285e0"},
};

INSTANTIATE_TEST_SUITE_P(Table, Sha256File, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

TEST_F(Sha256FileErrors, MissingFileRaisesTheFileSystemError) {
    EXPECT_THROW(qor::sha256_file(folder_ / "missing.bin"), fs::filesystem_error);
}

TEST_F(Sha256FileErrors, UnreadableFileRaisesTheFileSystemError) {
    EXPECT_THROW(qor::sha256_file(folder_), fs::filesystem_error);  // a folder opens but cannot be read
}

}  // namespace
