#pragma once

#include <QString>

namespace wsserver {

// Password storage and random tokens.
//
// The app sends the password as the upper-case MD5 hex text of its UTF-8 bytes; the server keeps
// only a salted, slow hash of that text (PBKDF2-HMAC-SHA256), in the self-describing form
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

// The stored form of the text the app sends, with a fresh random salt.
QString hashPassword(const QString& sentPassword);
// Whether the text the app sent matches the stored form; a malformed stored form never matches.
bool verifyPassword(const QString& sentPassword, const QString& stored);
// Spends the time of one verification without a stored form, so that an unknown work number
// answers as slowly as a wrong password.
void verifyNothing(const QString& sentPassword);

// The upper-case MD5 hex text of the password's UTF-8 bytes: what the app sends for it.
QString md5UpperHex(const QString& password);

// Lower-case hex text of the given number of bytes from the system's secure random source.
QString randomHex(int bytes);

} // namespace wsserver
