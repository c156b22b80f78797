// The Windows system proxy as WinHTTP reads it from the current user's Internet Options.
#include "platform/system_proxy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

namespace {

const wchar_t CONNECTIONS_KEY[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t SETTINGS_VALUE[] = L"DefaultConnectionSettings";

// The binary value in which the Internet Options keep the LAN settings.
std::vector<BYTE> connection_settings(DWORD flags, const std::string& proxy, const std::string& bypass) {
    std::vector<BYTE> blob;
    const auto append_number = [&](DWORD number) {
        const auto* bytes = reinterpret_cast<const BYTE*>(&number);
        blob.insert(blob.end(), bytes, bytes + sizeof(number));
    };
    const auto append_text = [&](const std::string& text) {
        append_number(static_cast<DWORD>(text.size()));
        blob.insert(blob.end(), text.begin(), text.end());
    };
    append_number(0x46);  // the format's version
    append_number(1);     // a change counter
    append_number(flags);
    append_text(proxy);
    append_text(bypass);
    append_text("");  // the automatic configuration script
    return blob;
}

const DWORD DIRECT = 1;
const DWORD USE_PROXY = 2;

// Sets the current user's LAN settings for one test and puts the earlier ones back afterwards.
class InternetOptions : public testing::Test {
protected:
    HKEY key = nullptr;
    std::optional<std::vector<BYTE>> earlier;

    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, CONNECTIONS_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        if (RegQueryValueExW(key, SETTINGS_VALUE, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            earlier.emplace(size);
            RegQueryValueExW(key, SETTINGS_VALUE, nullptr, nullptr, earlier->data(), &size);
        }
    }
    void TearDown() override {
        if (earlier) {
            RegSetValueExW(key, SETTINGS_VALUE, 0, REG_BINARY, earlier->data(),
                           static_cast<DWORD>(earlier->size()));
        } else {
            RegDeleteValueW(key, SETTINGS_VALUE);
        }
        RegCloseKey(key);
    }
    void set(const std::vector<BYTE>& blob) {
        ASSERT_EQ(
            RegSetValueExW(key, SETTINGS_VALUE, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())),
            ERROR_SUCCESS);
    }
};

TEST_F(InternetOptions, ManualProxyWithBypassList) {
    set(connection_settings(DIRECT | USE_PROXY, "proxy.example:8080", "*.corp.example;10.*;<local>"));
    const auto settings = qor::platform::system_proxy();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->proxy, "http://proxy.example:8080");
    EXPECT_EQ(settings->no_proxy, ".corp.example,10.0.0.0/8");
    EXPECT_TRUE(settings->bypass_names_without_dot);
}

TEST_F(InternetOptions, PerSchemeProxyTakesTheHttpsOne) {
    set(connection_settings(USE_PROXY, "http=plain.example:80;https=secure.example:3128", ""));
    const auto settings = qor::platform::system_proxy();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->proxy, "http://secure.example:3128");
    EXPECT_EQ(settings->no_proxy, "");
    EXPECT_FALSE(settings->bypass_names_without_dot);
}

TEST_F(InternetOptions, ProxySwitchedOffMeansNone) {
    set(connection_settings(DIRECT, "proxy.example:8080", "<local>"));
    EXPECT_FALSE(qor::platform::system_proxy().has_value());
}

TEST_F(InternetOptions, NoSettingsMeansNone) {
    RegDeleteValueW(key, SETTINGS_VALUE);
    EXPECT_FALSE(qor::platform::system_proxy().has_value());
}

}  // namespace
