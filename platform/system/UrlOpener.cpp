/*
 * Routes URLs to a replaceable handler held in a function-local static, falling back to the
 * system's desktop services whenever that handler tests empty.
 */
#include "platform/system/UrlOpener.h"

#include <QDesktopServices>

#include "platform/core/ContextCallback.h"

namespace plat::UrlOpener {

namespace {
ContextCallback<bool(const QUrl&)>& replacement()
{
    static ContextCallback<bool(const QUrl&)> handler;
    return handler;
}
} // namespace

bool openURL(const QUrl& url)
{
    // Once the replacement tests empty, the system opener takes the URL again.
    if (const auto& handler = replacement())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void setHandler(QObject* context, Handler handler)
{
    replacement() = ContextCallback<bool(const QUrl&)>(context, std::move(handler));
}

} // namespace plat::UrlOpener
