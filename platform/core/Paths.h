#pragma once

#include <QString>

namespace plat {

// The app's documents folder. Chosen by setDocumentsDirectory, else by WS_DOCUMENTS, else a
// "Documents" folder in the user's application data location. Created on first use.
QString documentsDirectory();
void setDocumentsDirectory(const QString& path);

} // namespace plat
