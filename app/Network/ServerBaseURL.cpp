/*
 * Keeps the server base URL in process memory behind a mutex, and a persisted copy in the user
 * defaults under one key. The two are separate: storing an address does not change serverBaseURL()
 * until setServerBaseURL is called.
 */
#include "Network/ServerBaseURL.h"

#include <mutex>

#include "platform/core/UserDefaults.h"

namespace app {

namespace {
const QString kStoredAddressKey = QStringLiteral("ipaddress");
std::mutex urlMutex;
// A function-local static, made on first use, so the slot exists before any caller reads or writes
// it.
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

QString storedServerAddress()
{
    return plat::UserDefaults::standard().stringForKey(kStoredAddressKey);
}

void storeServerAddress(const QString& url)
{
    plat::UserDefaults::standard().setObject(url, kStoredAddressKey);
    plat::UserDefaults::standard().synchronize();
}

void forgetStoredServerAddress()
{
    // Unlike storeServerAddress, this does not write the defaults to disk at once.
    plat::UserDefaults::standard().removeObjectForKey(kStoredAddressKey);
}

} // namespace app
