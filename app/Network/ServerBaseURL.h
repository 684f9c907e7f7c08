#pragma once

#include <QString>

namespace app {

// "http://" and the workshop server's host and port; every endpoint URL starts with it. Empty
// until start-up or a successful server check sets it.
QString serverBaseURL();
void setServerBaseURL(const QString& url);

} // namespace app
