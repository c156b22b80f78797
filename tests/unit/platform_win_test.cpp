// The Windows platform layer against the real (or wine's) file system, environment and process.
#include "platform/platform.h"
#include "scratch_folder.h"
#include "windows_test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace fs = std::filesystem;
using qor::platform::resolve;
using qor::test::long_form;
using qor::test::make_file;
using qor::test::make_folder;
using qor::test::short_form;
using qor::test::system_utf8;

namespace {

// A drive letter that names no drive here.
std::wstring unused_drive() {
    // Bit 0 of the mask stands for A:, bit 1 for B: and so on, so Y: is bit 24. The search runs
    // from Y: down to E: and takes the first clear bit; Z: and A: to D: are not tried.
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Y'; letter > L'D'; --letter) {
        if ((drives & (1u << (letter - L'A'))) == 0) return std::wstring(1, letter) + L":";
    }
    throw std::runtime_error("every drive letter is taken");
}

// A command-line argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& argument) {
    // Backslashes are counted instead of written at once, because their number in the output
    // depends on what follows the run: CommandLineToArgvW takes them literally unless a quote
    // comes next.
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1: the pairs give back the n, and the odd one
        // makes the quote literal. One backslash and a quote are thus written as three backslashes
        // and a quote. Before other characters the run stays as it was.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // A run at the end stands before the closing quote, so it is doubled. Without that, an
    // argument ending in one backslash would escape the closing quote and swallow the next
    // argument.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Runs a test program with one disabled test of this file as its only test; its exit code.
DWORD run_child_test(const std::wstring& program, const std::wstring& test,
                     const std::vector<std::wstring>& extra_arguments = {}) {
    // The filter stands unquoted, so the test name must hold no blanks or quotes. Without the
    // first flag gtest would not run a DISABLED_ test.
    std::wstring command_line = quoted(program) + L" --gtest_also_run_disabled_tests --gtest_filter=" + test;
    // The extra arguments come last, and the child relies on that when it counts back from the end
    // of its list.
    for (const std::wstring& argument : extra_arguments) command_line += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer,
    // not a constant one.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    // Starting from 1 makes a child that never finishes count as failed, since 0 is what a passing
    // gtest program returns.
    DWORD exit_code = 1;
    // After 60 seconds the child is ended, so that a hanging one cannot block the whole run.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &exit_code);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return exit_code;
}

std::wstring own_program() {
    // 32768 characters hold the longest path Windows allows with its terminator. The call returns
    // the length without the terminator, and the resize cuts the buffer to that; a failed call
    // returns 0 and leaves an empty string.
    std::wstring buffer(32768, L'\0');
    buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
}

// A scratch tree: <base>\Existing Folder\MixedCase\file.txt and <base>\Gruß ✓.
class ResolveTree : public testing::Test {
protected:
    qor::test::ScratchFolder scratch{"resolve"};
    // Must stay declared after scratch, whose path it reads while the members are initialised. The
    // expected results start with this text, so it has to be in long form itself, even where the
    // temporary folder is given by short names.
    std::wstring base = long_form(scratch.path().native());

    void SetUp() override {
        make_folder(base + L"\\Existing Folder");
        make_folder(base + L"\\Existing Folder\\MixedCase");
        make_file(base + L"\\Existing Folder\\MixedCase\\file.txt");
        make_folder(base + L"\\Gru\u00DF \u2713");
    }
};

struct ResolveCase {
    const char* name;
    const wchar_t* path;      // under the scratch tree
    const wchar_t* resolved;  // under the scratch tree
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ResolveInTree : public ResolveTree, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveInTree, GivesTheFinalForm) {
    const ResolveCase& c = GetParam();
    // The native strings are compared, not the paths: path equality works part by part and would
    // let a slash pass for a backslash.
    EXPECT_EQ(resolve(fs::path(base + L"\\" + c.path)).native(), base + L"\\" + c.resolved);
}

// The existing part of a path takes the spelling stored on disk, while the missing tail keeps the
// spelling it was given: "existing folder" changes its case, "Not There" does not. Dots are
// applied in both parts.
const ResolveCase resolve_cases[] = {
    {"ExistingFolder", L"Existing Folder", L"Existing Folder"},
    {"SpellingAsStored", L"existing folder\\MIXEDCASE\\FILE.TXT", L"Existing Folder\\MixedCase\\file.txt"},
    {"SlashesAndTrailingSeparator", L"Existing Folder/MixedCase/", L"Existing Folder\\MixedCase"},
    {"DotsApplied", L"Existing Folder\\.\\MixedCase\\..\\MixedCase\\.\\file.txt",
     L"Existing Folder\\MixedCase\\file.txt"},
    {"MissingTailUnchanged", L"existing folder\\Not There\\More Names.txt",
     L"Existing Folder\\Not There\\More Names.txt"},
    {"DotsOfMissingPartsApplied", L"Existing Folder\\gone\\..\\mixedcase\\new\\.\\x",
     L"Existing Folder\\MixedCase\\new\\x"},
    {"BelowAFile", L"Existing Folder\\MixedCase\\file.txt\\below",
     L"Existing Folder\\MixedCase\\file.txt\\below"},
    {"NonAsciiName", L"gru\u00DF \u2713\\new", L"Gru\u00DF \u2713\\new"},
};

INSTANTIATE_TEST_SUITE_P(Table, ResolveInTree, testing::ValuesIn(resolve_cases),
                         [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });

TEST_F(ResolveTree, ShortNamesBecomeLongNames) {
    const std::wstring long_folder = base + L"\\A Long Folder Name For Short Names";
    make_folder(long_folder);
    const std::wstring short_folder = short_form(long_folder);
    // Short names can be switched off for a volume. The two forms are then equal, and the checks
    // below would prove nothing.
    if (short_folder == long_folder) GTEST_SKIP() << "this file system gives no 8.3 short names";
    EXPECT_EQ(resolve(fs::path(short_folder)).native(), long_folder);
    EXPECT_EQ(resolve(fs::path(short_folder + L"\\missing.exe")).native(), long_folder + L"\\missing.exe");
}

TEST_F(ResolveTree, PathsBeyondMaxPath) {
    std::wstring deep = base;
    // Each round adds 40 characters, a separator and a 39-character name, until the path has at
    // least 520. Single names stay well below the limit for one name, so only the total length is
    // put to the test.
    while (deep.size() < 2 * MAX_PATH) {
        deep += L"\\a folder name of forty characters _____";
        make_folder(deep);
    }
    EXPECT_EQ(resolve(fs::path(deep + L"\\.\\tail\\..\\tail")).native(), deep + L"\\tail");
    EXPECT_EQ(qor::platform::path_text(fs::path(deep)), system_utf8(deep));
}

TEST_F(ResolveTree, InvalidNameRaises) {
    // A name with "<" is invalid in Windows, which is not the same as missing: a missing part
    // would be kept, this one must raise.
    EXPECT_THROW(resolve(fs::path(base + L"\\bad<name\\x")), fs::filesystem_error);
}

TEST_F(ResolveTree, RelativeToTheCurrentFolder) {
    // The current folder belongs to the whole process. The three results are therefore collected
    // first and compared only after the old folder is back, which also frees the scratch folder
    // for removal.
    const fs::path previous = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW((base + L"\\Existing Folder").c_str()));
    const fs::path relative = resolve(fs::path(L"mixedcase\\new.txt"));
    const fs::path empty = resolve(fs::path());
    const fs::path current = qor::platform::current_dir();
    SetCurrentDirectoryW(previous.c_str());
    EXPECT_EQ(relative.native(), base + L"\\Existing Folder\\MixedCase\\new.txt");
    EXPECT_EQ(empty.native(), base + L"\\Existing Folder");
    EXPECT_EQ(current.native(), base + L"\\Existing Folder");
}

struct AbsoluteCase {
    const char* name;
    std::wstring path;
    std::wstring resolved;
};

class ResolveAbsolute : public testing::TestWithParam<AbsoluteCase> {};

TEST_P(ResolveAbsolute, GivesTheFinalForm) {
    EXPECT_EQ(resolve(fs::path(GetParam().path)).native(), GetParam().resolved);
}

// Must be defined before absolute_cases: objects of one file are initialised in order, and the
// table builds its paths from this value.
const std::wstring NO_DRIVE = unused_drive();

// Only a root ends in a separator, and a share root gains one if it had none. The verbatim prefix
// goes, with "\\?\UNC\" turning into "\\". Where the drive or server does not exist, the text
// alone is normalised: "\a\..\b/c\" becomes "\b\c".
const AbsoluteCase absolute_cases[] = {
    {"DriveRoot", L"C:\\", L"C:\\"},
    {"DriveRootLowerCaseWithSlash", L"c:/", L"C:\\"},
    {"AboveTheRoot", L"C:\\..\\..", L"C:\\"},
    {"VerbatimDriveRoot", L"\\\\?\\C:\\", L"C:\\"},
    {"NoSuchDriveOnlyNormalised", NO_DRIVE + L"\\a\\..\\b/c\\", NO_DRIVE + L"\\b\\c"},
    {"NoSuchDriveRoot", NO_DRIVE + L"\\", NO_DRIVE + L"\\"},
    {"NoSuchShareOnlyNormalised", L"\\\\qor-no-such-server\\share\\a\\..\\b\\",
     L"\\\\qor-no-such-server\\share\\b"},
    {"NoSuchShareRoot", L"\\\\qor-no-such-server\\share", L"\\\\qor-no-such-server\\share\\"},
    {"NoSuchVerbatimShare", L"\\\\?\\UNC\\qor-no-such-server\\share\\x", L"\\\\qor-no-such-server\\share\\x"},
};

INSTANTIATE_TEST_SUITE_P(Table, ResolveAbsolute, testing::ValuesIn(absolute_cases),
                         [](const testing::TestParamInfo<AbsoluteCase>& info) { return info.param.name; });

struct TextCase {
    const char* name;
    std::wstring path;
    std::string text;
};

class PathText : public testing::TestWithParam<TextCase> {};

TEST_P(PathText, IsWindowsFormInUtf8) {
    EXPECT_EQ(qor::platform::path_text(fs::path(GetParam().path)), GetParam().text);
}

// The literals are split after \x9F because a hex escape would take the following "e" as one more
// digit. U+1D11E is a surrogate pair in UTF-16 and four bytes in UTF-8. In the last row the "b"
// keeps the two halves from forming a pair.
const TextCase text_cases[] = {
    {"DriveRoot", L"C:\\", "C:\\"},
    {"TrailingSeparatorAndSlashes", L"C:/Users/u/", "C:\\Users\\u"},
    {"Share", L"\\\\server\\share\\dir\\", "\\\\server\\share\\dir"},
    {"ShareRoot", L"\\\\server\\share", "\\\\server\\share\\"},
    {"Verbatim", L"\\\\?\\C:\\dir", "C:\\dir"},
    {"NonAscii", L"C:\\Gr\u00FC\u00DFe \u2713\\\U0001D11E",
     "C:\\Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9C\x93\\\xF0\x9D\x84\x9E"},
    {"UnpairedHalvesDropped", std::wstring(L"C:\\a") + wchar_t(0xD800) + L"b" + wchar_t(0xDC00), "C:\\ab"},
};

INSTANTIATE_TEST_SUITE_P(Table, PathText, testing::ValuesIn(text_cases),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Unlike path_text, these two conversions leave separators alone: the "/" in the middle must
// survive both ways.
TEST(PathUtf8, RoundTripsEveryCharacter) {
    const std::string text =
        "C:\\Gr\xC3\xBC\xC3\x9F"
        "e/\xE2\x9C\x93\\\xF0\x9D\x84\x9E";
    const fs::path path = qor::platform::path_from_utf8(text);
    EXPECT_EQ(path.native(), L"C:\\Gr\u00FC\u00DFe/\u2713\\\U0001D11E");
    EXPECT_EQ(qor::platform::path_to_utf8(path), text);
}

TEST(PathUtf8, DropsWhatCannotBeConverted) {
    // 0xFF occurs in no UTF-8 text, and \xE2\x9C is a three-byte character cut short at the end.
    // Both are dropped while the letters around them stay.
    EXPECT_EQ(qor::platform::path_from_utf8("a\xFF"
                                            "b\xE2\x9C")
                  .native(),
              L"ab");
    EXPECT_EQ(qor::platform::path_to_utf8(fs::path(std::wstring(L"a") + wchar_t(0xDC00) + L"b")), "ab");
}

struct VariableCase {
    const char* name;
    const wchar_t* variable;
    const wchar_t* value;  // nullptr: not set
    std::string utf8_name;
    std::optional<std::string> utf8_value;
};

class Environment : public testing::TestWithParam<VariableCase> {};

TEST_P(Environment, ReadsWideValuesAsUtf8) {
    const VariableCase& c = GetParam();
    // A null value deletes the variable, so the "Unset" row also clears anything inherited. The
    // second call below removes it again before the check, so no row leaves its variable behind.
    SetEnvironmentVariableW(c.variable, c.value);
    const std::optional<std::string> value = qor::platform::env(c.utf8_name);
    SetEnvironmentVariableW(c.variable, nullptr);
    EXPECT_EQ(value, c.utf8_value);
}

const std::wstring LONG_VALUE(5000, L'v');

// An empty variable must give an empty string and an unset one no value at all. The long row keeps
// a pointer into LONG_VALUE, which therefore has to be defined above and outlive the table.
const VariableCase variable_cases[] = {
    {"Unset", L"QOR_TEST_UNSET", nullptr, "QOR_TEST_UNSET", std::nullopt},
    {"Empty", L"QOR_TEST_EMPTY", L"", "QOR_TEST_EMPTY", ""},
    {"Ascii", L"QOR_TEST_PLAIN", L"C:\\x y", "QOR_TEST_PLAIN", "C:\\x y"},
    {"NonAsciiNameAndValue", L"QOR_TEST_\u00DC", L"Wert \u2713 \U0001D11E", "QOR_TEST_\xC3\x9C",
     "Wert \xE2\x9C\x93 \xF0\x9D\x84\x9E"},
    {"LongerThanMaxPath", L"QOR_TEST_LONG", LONG_VALUE.c_str(), "QOR_TEST_LONG", std::string(5000, 'v')},
};

INSTANTIATE_TEST_SUITE_P(Table, Environment, testing::ValuesIn(variable_cases),
                         [](const testing::TestParamInfo<VariableCase>& info) { return info.param.name; });

TEST(ExecutablePath, IsThisProgram) {
    const fs::path executable = qor::platform::executable_path();
    EXPECT_TRUE(executable.is_absolute());
    // Ties the test to the name of its program: renaming the build target means changing this
    // line.
    EXPECT_EQ(executable.filename(), L"platform_win_test.exe");
    EXPECT_NE(GetFileAttributesW(executable.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The arguments that the child test below is started with, as given and as it must read them.
struct ArgumentSample {
    std::wstring given;
    std::string read;
};

// Parent and child are the same program and share this table: the parent passes on the given
// texts, the child compares what it reads, so both see the same order and count.
const ArgumentSample ARGUMENT_SAMPLES[] = {
    {L"plain", "plain"},
    {L"with space", "with space"},
    {L"Gr\u00FC\u00DFe \u2713 \U0001D11E",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9C\x93 \xF0\x9D\x84\x9E"},
    {L"quote\"inside", "quote\"inside"},
    {L"C:\\trailing backslash\\", "C:\\trailing backslash\\"},
    {L"", ""},
};

TEST(Arguments, ComeFromTheWideCommandLine) {
    std::vector<std::wstring> given;
    for (const ArgumentSample& sample : ARGUMENT_SAMPLES) given.push_back(sample.given);
    // The filter selects the child test alone, so the new process does not start another one. Exit
    // code 0 means that its checks passed.
    EXPECT_EQ(run_child_test(own_program(), L"Child.DISABLED_ReadsItsArguments", given), 0u);
}

TEST(Child, DISABLED_ReadsItsArguments) {
    // With no argc and argv to read, the list can come only from the process's own command line.
    const std::vector<std::string> arguments = qor::platform::arguments(0, nullptr);
    const std::size_t count = std::size(ARGUMENT_SAMPLES);
    // One entry for the program plus the samples. This must be fatal, because the unsigned
    // subtraction below would wrap round on a shorter list.
    ASSERT_GE(arguments.size(), count + 1);
    EXPECT_EQ(arguments.front(), system_utf8(own_program()));
    for (std::size_t i = 0; i < count; ++i) {
        // Counting from the end steps over gtest's own flags: with two flags and six samples the
        // list has nine entries, and the first sample is at 9 - 6 + 0 = 3.
        EXPECT_EQ(arguments[arguments.size() - count + i], ARGUMENT_SAMPLES[i].read);
    }
}

}  // namespace
