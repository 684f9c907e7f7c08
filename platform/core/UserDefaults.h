#pragma once

#include <memory>
#include <mutex>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace plat {

// The app's user defaults, kept in one settings file. The file is chosen once per process
// (setFile), before first use; tests and demos point it at a file of their own.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Where the defaults live. Takes effect for every later call; earlier values are written out.
    static void setFile(const QString& path);
    static QString file();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // null when absent
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    QStringList allKeys() const;
    void synchronize();

private:
    UserDefaults() = default;
    QSettings& settings() const;

    mutable std::recursive_mutex mutex_;
    mutable std::unique_ptr<QSettings> settings_;
};

} // namespace plat
