// main of the fault test programs: a mount namespace of their own, then a headless Qt
// application around the GoogleTest run. Listed among a program's sources, this main takes
// the place of gtest_main's, which the linker then leaves out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <iostream>

#include "private_mounts.h"

int main(int argc, char** argv) {
    qor::test::enter_private_mount_namespace();  // before any thread starts
    if (!qor::test::private_mounts_available()) {
        std::cerr << "*** No private mounts: the disk-full and read-only cases will be SKIPPED ("
                  << qor::test::private_mounts_refusal() << ")\n";
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
