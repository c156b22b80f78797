// The program entry of qor_installer.
#include "startup.h"

int main(int argc, char** argv) {
    try {
        return qor::startup(argc, argv);
    } catch (...) {
        // An error that no step handles ends the program quietly.
        return 1;
    }
}
