// The Windows system proxy as the Internet Options of the current user name it.
#include <gtest/gtest.h>

#include "internet_options_win.h"
#include "platform/system_proxy.h"
#include "windows_test_files.h"

namespace {

using qor::test::InternetOptionsProxy;

class InternetOptions : public testing::Test {
protected:
    // Built anew for each test, so every test sets or clears the options itself before it asks for
    // the proxy.
    InternetOptionsProxy options;
};

TEST_F(InternetOptions, ManualProxyWithBypassList) {
    options.set(true, L"proxy.example:8080", L"*.corp.example;10.*;<local>");
    const auto settings = qor::platform::system_proxy();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->proxy, "http://proxy.example:8080");
    EXPECT_EQ(settings->no_proxy, ".corp.example,10.0.0.0/8");
    EXPECT_TRUE(settings->bypass_names_without_dot);
}

TEST_F(InternetOptions, PerSchemeProxyTakesTheHttpsOne) {
    if (qor::test::running_under_wine())
        GTEST_SKIP() << "wine's WinINet keeps only the http= entry of a per-scheme proxy list";
    // The hosts and ports differ, so taking the http entry by mistake would show in the result.
    options.set(true, L"http=plain.example:80;https=secure.example:3128", L"");
    const auto settings = qor::platform::system_proxy();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->proxy, "http://secure.example:3128");
    EXPECT_EQ(settings->no_proxy, "");
    EXPECT_FALSE(settings->bypass_names_without_dot);
}

// An address and a bypass list are still given, so the answer has to follow the switch and not the
// presence of text.
TEST_F(InternetOptions, ProxySwitchedOffMeansNone) {
    options.set(false, L"proxy.example:8080", L"<local>");
    EXPECT_FALSE(qor::platform::system_proxy().has_value());
}

TEST_F(InternetOptions, NoSettingsMeansNone) {
    options.clear();
    EXPECT_FALSE(qor::platform::system_proxy().has_value());
}

}  // namespace
