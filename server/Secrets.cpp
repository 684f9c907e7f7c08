/*
 * Hashes and checks the password text the app sends, using salted PBKDF2-HMAC-SHA256 from OpenSSL,
 * and draws secure random bytes. hashPassword and verifyPassword share derive and the four-part,
 * '$'-separated stored form, while verifyNothing spends one derivation at the default iteration
 * count. A failure of the random source or of the derivation throws std::runtime_error.
 */
#include "Secrets.h"

#include <stdexcept>

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace wsserver {

namespace {

// Iteration count for new hashes. Each stored form carries its own count, so changing this value
// leaves existing hashes verifiable.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("no secure random bytes available");
    return bytes;
}

QByteArray derive(const QString& sentPassword, const QByteArray& salt, int iterations)
{
    const QByteArray secret = sentPassword.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

} // namespace

QString hashPassword(const QString& sentPassword)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray hash = derive(sentPassword, salt, kIterations);
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(hash.toHex())}
        .join(QLatin1Char('$'));
}

bool verifyPassword(const QString& sentPassword, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A stored form that does not have four parts with this scheme fails by returning false rather
    // than throwing.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Bounds the cost a stored form can demand: counts below 1 or above ten million are rejected.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // An empty salt, or a hash of any length other than 32 bytes, counts as malformed.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray actual = derive(sentPassword, salt, iterations);
    // Compares all 32 bytes in constant time, so the timing does not show how many leading bytes
    // match.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

void verifyNothing(const QString& sentPassword)
{
    static const QByteArray salt(kSaltBytes, '\0');
    // The result is discarded; only the time taken matters.
    derive(sentPassword, salt, kIterations);
}

QString md5UpperHex(const QString& password)
{
    const QByteArray data = password.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    // For MD5, EVP_Digest sets length to 16, which gives 32 upper-case hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex()).toUpper();
}

QString randomHex(int bytes)
{
    // Each byte becomes two hex characters, so randomHex(32) gives 64 characters.
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

} // namespace wsserver
