// The boxes that start-up shows on its two failing roads, read in the program's own process:
// qor::startup() makes its own application, and the dismisser starts with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modal_dismisser.h"
#include "scoped_env.h"
#include "startup.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using qor::test::ScopedEnv;
using qor::test::TempTree;
using qor_test::ModalDismisser;
using qor_test::SeenModal;

namespace {

// The boxes of the last application, noted by a dismisser that lives exactly as long as it.
std::unique_ptr<ModalDismisser>& running_dismisser() {
    static std::unique_ptr<ModalDismisser> dismisser;
    return dismisser;
}

std::vector<SeenModal>& seen_boxes() {
    static std::vector<SeenModal> seen;
    return seen;
}

void stop_dismisser() {
    seen_boxes() = running_dismisser()->seen();
    running_dismisser().reset();
}

// Called from the constructor of every application object, once its event loop can run timers.
void start_dismisser() {
    seen_boxes().clear();
    running_dismisser() =
        std::make_unique<ModalDismisser>(ModalDismisser::accept, ModalDismisser::message_boxes_only);
    qAddPostRoutine(stop_dismisser);
}

Q_COREAPP_STARTUP_FUNCTION(start_dismisser)

const char* const MISSING_BUNDLE = "/nonexistent/qor/ca.pem";

struct BoxCase {
    const char* name;
    bool resource_root;              // the source tree's forms, pictures and terms, else none near
    std::vector<std::string> extra;  // the arguments after the program's path; "{target}": the folder
    std::string text;
    int status;
};

class StartupBox : public testing::TestWithParam<BoxCase> {};

TEST_P(StartupBox, ShowsItsTextAndEndsWithItsStatus) {
    const BoxCase& c = GetParam();
    const TempTree work;
    const fs::path target = work / "target";
    const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    // The program sits where no resource root lies near it: the packed build's folder names one.
    const ScopedEnv onefile_temp("QOR_ONEFILE_TEMP",
                                 c.resource_root ? std::optional<std::string>(QOR_SOURCE_DIR) : std::nullopt);
    const ScopedEnv onefile_dir("QOR_ONEFILE_DIR", std::nullopt);
    // The installation fails before it connects; were it to connect, only loopback answers.
    const ScopedEnv bundle("QOR_CA_BUNDLE", MISSING_BUNDLE);
    const ScopedEnv proxy("https_proxy", "http://127.0.0.1:1");
    const ScopedEnv tmpdir("TMPDIR", work.folder("tmp").string());

    std::vector<std::string> arguments = {"qor_installer"};
    for (const std::string& argument : c.extra)
        arguments.push_back(argument == "{target}" ? target.string() : argument);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int status = qor::startup(static_cast<int>(arguments.size()), argv.data());

    EXPECT_EQ(status, c.status);
    ASSERT_EQ(seen_boxes().size(), 1u);
    const SeenModal& box = seen_boxes().front();
    EXPECT_EQ(box.title.toStdString(), "QOR Installer");
    EXPECT_EQ(box.text.toStdString(), c.text);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.answered);
    EXPECT_FALSE(fs::exists(target));
}

const BoxCase box_cases[] = {
    {"FailedUnattendedInstallation",
     true,
     {"--install-now", "{target}", "full"},
     std::string("Install failed:\nCould not find a suitable TLS CA certificate bundle, invalid path: ") +
         MISSING_BUNDLE,
     1},
    {"NoResourceRoot",
     false,
     {},
     "Error! No component was found for the operation. Please try again later.",
     1},
};

INSTANTIATE_TEST_SUITE_P(Table, StartupBox, testing::ValuesIn(box_cases),
                         [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

}  // namespace
