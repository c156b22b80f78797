#pragma once

namespace qor {

// The start-up routine: command line, application, resource root, form check, then the
// wizard or the unattended installation. Returns the process exit status.
int startup(int argc, char** argv);

}  // namespace qor
