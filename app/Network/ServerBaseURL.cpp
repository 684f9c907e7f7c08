#include "Network/ServerBaseURL.h"

#include <mutex>

namespace app {

namespace {
std::mutex urlMutex;
QString& urlSlot()
{
    static QString url;
    return url;
}
} // namespace

QString serverBaseURL()
{
    std::lock_guard lock(urlMutex);
    return urlSlot();
}

void setServerBaseURL(const QString& url)
{
    std::lock_guard lock(urlMutex);
    urlSlot() = url;
}

} // namespace app
