// Shows the wizard on a real display and saves a picture of each page, for the README.
// Usage: page_screenshots RESOURCE_ROOT OUTPUT_FOLDER (scripts/screenshots runs it under Xvfb)
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "installer_window.h"

namespace {

const int EXPOSE_TIMEOUT_MS = 10000;
const char* const PAGE_FILES[] = {"page-0-welcome.png", "page-1-terms.png", "page-2-folder.png",
                                  "page-3-finished.png"};

bool wait_until_exposed(QWidget& window) {
    QDeadlineTimer deadline(EXPOSE_TIMEOUT_MS);
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// What the display shows of the window, read back from the X server.
QPixmap shot_of(QWidget& window) {
    window.repaint();
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: page_screenshots RESOURCE_ROOT OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const QDir output(QString::fromLocal8Bit(argv[2]));
    qor::InstallerWindow window(root / "ui" / "qor_installer.ui", root);
    window.show();
    if (!wait_until_exposed(window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    for (int page = 0; page < 4; ++page) {
        window.go_page(page);
        if (page == 1 && window.checkbox_conditions) window.checkbox_conditions->setChecked(true);
        const QString file = output.filePath(PAGE_FILES[page]);
        if (!shot_of(window).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
