#pragma once

#include <QString>

namespace app {

// "http://" and the workshop server's host and port; every endpoint URL starts with it. Empty
// until start-up or a successful server check sets it.
QString serverBaseURL();
void setServerBaseURL(const QString& url);

// The server address kept in the user defaults from the last successful server check, for later
// launches; empty when none is kept.
QString storedServerAddress();
// Keeps the address in the user defaults and writes them to disk at once.
void storeServerAddress(const QString& url);
// Removes the kept address from the user defaults.
void forgetStoredServerAddress();

} // namespace app
