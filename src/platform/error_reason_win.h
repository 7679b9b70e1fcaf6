#pragma once
// Windows only: a system error code (GetLastError) as the reason in a message.
#include <string>

namespace t4700::platform {

// The common failures read as they do on the other platforms ("No such file
// or directory"); the rest in the system's words.
std::string ErrorReason(unsigned long code);

}  // namespace t4700::platform
