// The program's resource script, linked into this test: its manifest and icon are there and in force.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string own_manifest() {
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (resource == nullptr) return {};
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, resource));
}

TEST(ProgramManifest, AsksForNoElevationAndLongPaths) {
    const std::string manifest = own_manifest();
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
}

// The dependency is in force only when the loader accepted the manifest as a whole: comctl32 then
// comes from the side-by-side assembly of version 6, not from the system folder.
TEST(ProgramManifest, BringsCommonControlsVersion6) {
    const HMODULE common_controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(common_controls, nullptr);
    std::wstring file(32768, L'\0');
    file.resize(GetModuleFileNameW(common_controls, file.data(), static_cast<DWORD>(file.size())));
    FreeLibrary(common_controls);
    CharLowerW(file.data());
    EXPECT_NE(file.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << std::string(file.begin(), file.end());
}

TEST(ProgramIcon, LoadsAtTheUsualSizes) {
    for (const int size : {16, 32, 48}) {
        const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
    }
}

}  // namespace
