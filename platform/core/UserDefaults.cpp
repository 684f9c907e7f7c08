/*
 * Wraps one lazily created QSettings in INI format behind a recursive mutex; its path comes from
 * setFile, else the environment, else the app's config location. setFile flushes and drops the
 * current QSettings, so the next access opens the newly chosen file.
 */
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

namespace plat {

namespace {
QString& configuredFile()
{
    static QString path;
    return path;
}
} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setFile(const QString& path)
{
    UserDefaults& d = standard();
    std::lock_guard lock(d.mutex_);
    if (d.settings_)
        d.settings_->sync();
    d.settings_.reset();
    configuredFile() = path;
}

QString UserDefaults::file()
{
    if (!configuredFile().isEmpty())
        return configuredFile();
    const QByteArray env = qgetenv("WS_DEFAULTS_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("defaults.ini"));
}

QSettings& UserDefaults::settings() const
{
    // Created on first access after any setFile, so the file is fixed by what was configured at
    // that moment; every caller already holds mutex_.
    if (!settings_)
        settings_ = std::make_unique<QSettings>(file(), QSettings::IniFormat);
    return *settings_;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings().value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // An absent key gives an invalid variant, which becomes a null string rather than an empty
    // one.
    return v.isValid() ? v.toString() : QString();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    std::lock_guard lock(mutex_);
    // Storing an invalid QVariant removes the key, the same as removeObjectForKey.
    if (value.isValid())
        settings().setValue(key, value);
    else
        settings().remove(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(mutex_);
    settings().remove(key);
}

QStringList UserDefaults::allKeys() const
{
    std::lock_guard lock(mutex_);
    return settings().allKeys();
}

void UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    settings().sync();
}

} // namespace plat
