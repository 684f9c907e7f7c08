#pragma once

#include <QDateTime>

namespace wsserver {

class Database;
class UploadStore;

// The password of every demo worker (work numbers 8001 to 8004).
inline constexpr const char* kDemoPassword = "123456";

// Seeds a demo workshop into an empty database: four workers, six templates, three dozen work
// orders of the last days in every status, and a few past uploads with small PDFs. Times are
// taken back from `now`. Returns false, and changes nothing, when the database holds data.
// All or nothing: when seeding fails, neither records nor files are left behind.
bool seedDemo(Database& database, const UploadStore& uploads, const QDateTime& now);

} // namespace wsserver
