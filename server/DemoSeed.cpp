#include "DemoSeed.h"

#include <array>
#include <random>
#include <set>
#include <stdexcept>

#include <QList>
#include <QStringList>

#include "Database.h"
#include "DemoPdf.h"
#include "Records.h"
#include "Secrets.h"
#include "UploadStore.h"

namespace wsserver {

namespace {

struct DemoWorker {
    const char* username;
    const char* realname;
};

constexpr std::array<DemoWorker, 4> kWorkers{{
    {"8001", "张伟"},
    {"8002", "李娜"},
    {"8003", "王强"},
    {"8004", "刘洋"},
}};

constexpr std::array<const char*, 5> kAdvisers{"陈静", "赵磊", "孙丽", "周涛", "吴敏"};

constexpr std::array<const char*, 6> kTemplates{"维修委托书", "结算单", "交车检查表", "派工单", "领料单", "质检报告"};

// Statuses of the demo orders from the oldest to the newest: older orders are further along,
// and the three oldest are archived (7), which the app's list leaves out. Sixty orders fill three
// pages of the whole workshop and two of the first worker's own.
constexpr std::array<int, 60> kStatuses{7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3,
                                        3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Which worker each order goes to, in turns of five: the first worker gets two of every five
// orders, the others one each.
constexpr std::array<int, 5> kWorkerTurns{0, 1, 0, 2, 3};
// This order is assigned to nobody and has no service adviser (both are null on the wire).
constexpr int kUnassignedOrder = 41;
// Every seventh order, from the fourth on, has a plate starting with this, so that a search by
// the beginning of a plate finds several.
const QString kSharedPlatePrefix = QStringLiteral("粤B·88");

// std::mt19937 is the same everywhere; the distributions of <random> are not, so draws are
// taken with a plain remainder.
class Draw {
public:
    explicit Draw(std::uint32_t seed)
        : engine_(seed)
    {
    }
    int below(int bound) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(bound)); }
    QChar pick(const QString& choices) { return choices.at(below(static_cast<int>(choices.size()))); }

private:
    std::mt19937 engine_;
};

QString sharedPrefixPlate(Draw& draw)
{
    QString tail;
    for (int i = 0; i < 3; ++i)
        tail.append(draw.pick(QStringLiteral("0123456789")));
    return kSharedPlatePrefix + tail;
}

QString plateNumber(Draw& draw)
{
    static const QString provinces = QStringLiteral("粤粤粤粤粤粤湘桂赣闽");
    static const QString cities = QStringLiteral("ABBBSEJ");
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
    static const QString digits = QStringLiteral("0123456789");

    QString tail;
    if (draw.below(7) == 0) { // new-energy plate: D or F and five digits
        tail.append(draw.pick(QStringLiteral("DF")));
        for (int i = 0; i < 5; ++i)
            tail.append(draw.pick(digits));
    } else {
        const int letterAt = draw.below(3) == 0 ? draw.below(5) : -1;
        for (int i = 0; i < 5; ++i)
            tail.append(i == letterAt ? draw.pick(letters) : draw.pick(digits));
    }
    return QString(draw.pick(provinces)) + draw.pick(cities) + QStringLiteral("·") + tail;
}

// Entry times: four orders a day in working hours, going back from today; never in the future.
QDateTime entryTime(Draw& draw, int ageRank, const QDateTime& now)
{
    const int daysBack = ageRank / 4;
    const int slot = 3 - ageRank % 4; // later slots for the newer orders of a day
    const QTime time(8 + 2 * slot + draw.below(2), draw.below(60));
    QDateTime when(now.date().addDays(-daysBack), time);
    if (when > now)
        when = when.addDays(-1);
    return when;
}

QString timeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct DemoUpload {
    int status; // the newest order of 8001 in this status gets the uploads
    int templateIndex;
    int workerIndex; // -1: the order's own worker
    int minutesAfterEntry;
};

constexpr std::array<DemoUpload, 6> kUploads{{
    {6, 0, -1, 20},
    {6, 2, 1, 240},
    {6, 1, 2, 300},
    {5, 0, -1, 25},
    {5, 5, 3, 200},
    {4, 0, -1, 15},
}};

} // namespace

bool seedDemo(Database& database, const UploadStore& uploads, const QDateTime& now)
{
    if (!database.isEmpty())
        return false;

    QStringList storedFiles;
    try {
        database.transaction([&] {
            Draw draw(20240601);
            QList<std::int64_t> workerIds;
            const QString sent = md5UpperHex(QString::fromLatin1(kDemoPassword));
            for (const DemoWorker& worker : kWorkers) {
                User user;
                user.username = QString::fromUtf8(worker.username);
                user.realname = QString::fromUtf8(worker.realname);
                user.passwordHash = hashPassword(sent);
                workerIds.append(database.addUser(user));
            }

            QList<std::int64_t> templateIds;
            for (const char* name : kTemplates)
                templateIds.append(database.addTemplate(QString::fromUtf8(name)));

            QList<WorkOrder> orders;
            std::set<QString> plates;
            const int count = static_cast<int>(kStatuses.size());
            for (int k = 0; k < count; ++k) {
                WorkOrder order;
                const QDateTime entered = entryTime(draw, count - 1 - k, now);
                order.entryTime = timeText(entered);
                order.workordernum = QStringLiteral("WX") + entered.toString(QStringLiteral("yyyyMMdd")) +
                    QString::number(k + 1).rightJustified(3, QLatin1Char('0'));
                do {
                    order.carNumber = k % 7 == 3 ? sharedPrefixPlate(draw) : plateNumber(draw);
                } while (!plates.insert(order.carNumber).second);
                order.adviser = QString::fromUtf8(kAdvisers[static_cast<std::size_t>(draw.below(int(kAdvisers.size())))]);
                order.status = kStatuses[static_cast<std::size_t>(k)];
                if (k == kUnassignedOrder)
                    order.adviser = QString();
                else
                    order.workerId = workerIds[kWorkerTurns[static_cast<std::size_t>(k) % kWorkerTurns.size()]];
                order.id = database.addWorkOrder(order);
                orders.append(order);
            }

            for (const DemoUpload& plan : kUploads) {
                // The newest order in that status, preferably one of the first worker's.
                const WorkOrder* newest = nullptr;
                const WorkOrder* newestOfFirst = nullptr;
                for (const WorkOrder& order : orders) {
                    if (order.status != plan.status)
                        continue;
                    newest = &order;
                    if (order.workerId == workerIds.first())
                        newestOfFirst = &order;
                }
                const WorkOrder* target = newestOfFirst ? newestOfFirst : newest;
                if (!target)
                    continue;
                const std::int64_t uploader = plan.workerIndex < 0 ? *target->workerId : workerIds[plan.workerIndex];
                QDateTime when = QDateTime::fromString(target->entryTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     .addSecs(plan.minutesAfterEntry * 60);
                if (when > now)
                    when = now.addSecs(-60);

                const QByteArray pdf = demoPdf({
                    QStringLiteral("Workshop demo document"),
                    QStringLiteral("Work order %1").arg(target->workordernum),
                    QStringLiteral("Template %1").arg(templateIds[plan.templateIndex]),
                    QStringLiteral("Uploaded %1").arg(timeText(when)),
                });
                Upload upload;
                upload.workOrderId = target->id;
                upload.templateId = templateIds[plan.templateIndex];
                upload.userId = uploader;
                upload.size = pdf.size();
                upload.uploadedAt = timeText(when);
                upload.storedName = uploads.store(pdf, when);
                if (upload.storedName.isNull())
                    throw std::runtime_error("cannot store a demo upload");
                storedFiles.append(upload.storedName);
                database.addUpload(upload);
            }
        });
    } catch (...) {
        for (const QString& name : storedFiles)
            uploads.remove(name);
        throw;
    }
    return true;
}

} // namespace wsserver
