#pragma once
#include <QString>

namespace Platform {
// The logged-in user's login name: getpwuid(geteuid()) first, then USER and LOGNAME.
QString userLoginName();
} // namespace Platform
