#include "platform/userlogin.h"

#include <pwd.h>
#include <unistd.h>

QString Platform::userLoginName()
{
    // USER and LOGNAME may be unset (services, CI) and getlogin() may fail.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char *var : {"USER", "LOGNAME"}) {
        const QByteArray value = qgetenv(var);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    return QString();
}
