/*
 * Keeps the account for the whole process in a shared_ptr slot guarded by a mutex, and archives it
 * as compact JSON. sharedMemory decodes the archive into the slot on first use. saveLogin fills
 * the shared account from a sign-in reply and writes it out with save, and resetaccount swaps in
 * an empty account. Each object's mutex guards its texts and the two switches are atomics.
 * Comparison, hashing, description and encoding each work on a snapshot made by the copy
 * constructor.
 */
#include "Account/UserDatas.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include "platform/core/AtomicFile.h"
#include "platform/core/Paths.h"

namespace app {

namespace {

const QString kArchiveName = QStringLiteral("cameraaccount.data");
// decode accepts only an object whose "archive" key holds this format name and whose "version"
// equals this number.
const QString kFormatKey = QStringLiteral("archive");
const QString kFormat = QStringLiteral("cameraaccount");
const QString kVersionKey = QStringLiteral("version");
constexpr int kVersion = 1;

// Guards the shared slot only; each account's own texts are guarded by its mutex_.
std::mutex sharedMutex;
std::shared_ptr<UserDatas>& sharedSlot()
{
    static std::shared_ptr<UserDatas> shared;
    return shared;
}

// The sign-in reply declares its values as texts; a server may send numbers for them.
UserDatas::Text textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers print with no fraction, so 42.0 gives "42"; other numbers use 17
        // significant digits, so 0.1 gives "0.10000000000000001". Booleans, objects, arrays and
        // null give no text.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return std::nullopt;
}

QJsonValue jsonOf(const UserDatas::Text& t)
{
    return t ? QJsonValue(*t) : QJsonValue(QJsonValue::Null);
}

} // namespace

UserDatas::UserDatas(const UserDatas& other)
{
    // Only other's mutex is held while its texts are copied; the new object's own mutex is fresh
    // and not shared.
    std::lock_guard lock(other.mutex_);
    userid_ = other.userid_;
    username_ = other.username_;
    realname_ = other.realname_;
    sessionid_ = other.sessionid_;
    cropImgeAuto_ = other.cropImgeAuto_.load();
    imageBlackAuto_ = other.imageBlackAuto_.load();
}

std::shared_ptr<UserDatas> UserDatas::sharedMemory()
{
    std::lock_guard lock(sharedMutex);
    // Loading and addobserve run under sharedMutex, so first calls made at the same time produce a
    // single shared account.
    if (!sharedSlot()) {
        sharedSlot() = loadArchived();
        sharedSlot()->addobserve();
    }
    return sharedSlot();
}

void UserDatas::unloadShared()
{
    std::lock_guard lock(sharedMutex);
    // Holders of the old pointer keep their object; only later sharedMemory calls load afresh.
    sharedSlot().reset();
}

std::shared_ptr<UserDatas> UserDatas::loadArchived()
{
    QFile file(archivePath());
    std::unique_ptr<UserDatas> account;
    if (file.open(QIODevice::ReadOnly))
        account = decode(file.readAll());
    // A file that cannot be opened, or bytes that decode rejects, give a default account: no texts
    // and both switches off.
    return account ? std::shared_ptr<UserDatas>(std::move(account)) : std::make_shared<UserDatas>();
}

QString UserDatas::archivePath()
{
    return QDir(plat::documentsDirectory()).filePath(kArchiveName);
}

// Each generated getter and setter takes mutex_, so no text is read while another thread assigns
// it.
#define WS_TEXT_ACCESSORS(getter, setter, member)                                                                                \
    UserDatas::Text UserDatas::getter() const                                                                                    \
    {                                                                                                                            \
        std::lock_guard lock(mutex_);                                                                                            \
        return member;                                                                                                           \
    }                                                                                                                            \
    void UserDatas::setter(const Text& value)                                                                                    \
    {                                                                                                                            \
        std::lock_guard lock(mutex_);                                                                                            \
        member = value;                                                                                                          \
    }
WS_TEXT_ACCESSORS(userid, setUserid, userid_)
WS_TEXT_ACCESSORS(username, setUsername, username_)
WS_TEXT_ACCESSORS(realname, setRealname, realname_)
WS_TEXT_ACCESSORS(sessionid, setSessionid, sessionid_)
#undef WS_TEXT_ACCESSORS

bool UserDatas::save(const UserDatas& account) const
{
    // Writes the encoded account, which leaves out the session id, with read and write permission
    // for the owner only.
    return plat::writeFileAtomically(archivePath(), encode(account), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UserDatas::saveLogin(const QJsonObject& data)
{
    // The writes go to the current shared account, not necessarily to this object. A key that is
    // missing, or holds neither a string nor a number, becomes null; userid 42 is kept as "42".
    std::shared_ptr<UserDatas> shared = sharedMemory();
    shared->setSessionid(textOf(data.value(QStringLiteral("sessionid"))));
    shared->setUserid(textOf(data.value(QStringLiteral("userid"))));
    shared->setRealname(textOf(data.value(QStringLiteral("realname"))));
    shared->setUsername(textOf(data.value(QStringLiteral("username"))));
    shared->setCropImgeAuto(true);
    shared->setImageBlackAuto(true);
    // The result of save is not checked: if the write fails, the account in memory is still
    // updated but the archive keeps its old contents.
    save(*shared);
}

void UserDatas::resetaccount()
{
    // The fresh account replaces the slot under sharedMutex and is then archived, so the file ends
    // up holding an empty account rather than being absent.
    QFile::remove(archivePath());
    auto fresh = std::make_shared<UserDatas>();
    {
        std::lock_guard lock(sharedMutex);
        sharedSlot() = fresh;
    }
    save(*fresh);
}

bool UserDatas::operator==(const UserDatas& other) const
{
    if (this == &other)
        return true;
    // Each snapshot locks one mutex at a time, so the locks of the two accounts are never held
    // together.
    const UserDatas a(*this), b(other); // consistent snapshots
    return a.userid_ == b.userid_ && a.username_ == b.username_ && a.realname_ == b.realname_ && a.sessionid_ == b.sessionid_ &&
        a.cropImgeAuto() == b.cropImgeAuto() && a.imageBlackAuto() == b.imageBlackAuto();
}

size_t UserDatas::hash() const
{
    const UserDatas s(*this);
    size_t h = qHash(s.cropImgeAuto()) ^ (qHash(s.imageBlackAuto()) << 1);
    for (const Text* t : {&s.userid_, &s.username_, &s.realname_, &s.sessionid_})
        h = h * 31 + (*t ? qHash(**t) + 1 : 0);
    return h;
}

QString UserDatas::description() const
{
    const UserDatas s(*this);
    // Present texts are quoted and null ones shown as (null), so an empty name appears as "".
    const auto text = [](const Text& t) { return t ? QStringLiteral("\"%1\"").arg(*t) : QStringLiteral("(null)"); };
    // The session id is a secret: the description says only whether there is one.
    return QStringLiteral(
               "<UserDatas: userid = %1, username = %2, realname = %3, sessionid = %4, cropImgeAuto = %5, imageBlackAuto = %6>")
        .arg(text(s.userid_), text(s.username_), text(s.realname_),
             s.sessionid_ ? QStringLiteral("(set)") : QStringLiteral("(null)"), QString::number(int(s.cropImgeAuto())),
             QString::number(int(s.imageBlackAuto())));
}

QByteArray UserDatas::encode(const UserDatas& account)
{
    const UserDatas s(account);
    QJsonObject o;
    o.insert(kFormatKey, kFormat);
    o.insert(kVersionKey, kVersion);
    o.insert(QStringLiteral("userid"), jsonOf(s.userid_));
    o.insert(QStringLiteral("username"), jsonOf(s.username_));
    o.insert(QStringLiteral("realname"), jsonOf(s.realname_));
    o.insert(QStringLiteral("cropImgeAuto"), s.cropImgeAuto());
    o.insert(QStringLiteral("imageBlackAuto"), s.imageBlackAuto());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::unique_ptr<UserDatas> UserDatas::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return nullptr;
    const QJsonObject o = doc.object();
    // toInt(-1) makes a missing or non-integer version fail the check.
    if (o.value(kFormatKey) != QJsonValue(kFormat) || o.value(kVersionKey).toInt(-1) != kVersion)
        return nullptr;
    // The account starts as a default one, so absent keys keep null texts and switches that are
    // off.
    auto account = std::make_unique<UserDatas>();
    // Each key holds its own kind or is absent/null; any other value means a damaged archive.
    for (const auto& [key, member] :
         {std::pair{QStringLiteral("userid"), &account->userid_}, std::pair{QStringLiteral("username"), &account->username_},
          std::pair{QStringLiteral("realname"), &account->realname_}}) {
        const QJsonValue v = o.value(key);
        if (v.isString())
            *member = v.toString();
        else if (!v.isNull() && !v.isUndefined())
            return nullptr;
    }
    for (const auto& [key, member] : {std::pair{QStringLiteral("cropImgeAuto"), &account->cropImgeAuto_},
                                      std::pair{QStringLiteral("imageBlackAuto"), &account->imageBlackAuto_}}) {
        // Unlike the texts, a switch set to JSON null is rejected; only a missing key keeps the
        // default false.
        const QJsonValue v = o.value(key);
        if (v.isBool())
            member->store(v.toBool());
        else if (!v.isUndefined())
            return nullptr;
    }
    return account;
}

} // namespace app
