#pragma once

#include <functional>

#include <QObject>
#include <QUrl>

namespace plat {

// Opening a URL with what the system uses for it (a browser for web links). Main thread only.
namespace UrlOpener {

// Takes a URL to open; returns whether it was taken.
using Handler = std::function<bool(const QUrl& url)>;

// Hands the URL to the system, or to the handler put in its place; returns whether it was taken.
bool openURL(const QUrl& url);
// Puts a handler in the system's place for as long as its context lives (tests record what would
// be opened instead of starting a browser). A null context or an empty handler gives the place
// back to the system.
void setHandler(QObject* context, Handler handler);

} // namespace UrlOpener

} // namespace plat
