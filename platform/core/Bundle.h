#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

namespace plat {

// What the app's bundle carries: its information keys and its named resources.
namespace Bundle {
// "CFBundleShortVersionString" (the release, e.g. "1.0.0") and "CFBundleVersion" (the build number);
// an unknown key gives an invalid value.
QVariant infoValue(const QString& key);
// An image from the app's resources by name ("backimg", "updatecode.bundle/updateright"); a name
// that the bundle lacks gives a null image. Decoded once and shared. Any thread.
QImage imageNamed(const QString& name);
} // namespace Bundle

} // namespace plat
