/*
 * Answers nothing at once, without reading any file or variable.
 */
#include "platform/system_proxy.h"

namespace qor::platform {

std::optional<ProxySettings> system_proxy() { return std::nullopt; }

}  // namespace qor::platform
