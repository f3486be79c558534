#pragma once
// String protection behind the stored password lines. Values are sealed with libsodium's
// secretbox; the key is derived from a key text. The key text and the built-in default
// password are settings (the values below are their defaults), kept in
// <config>/Quorvel/Quorvel Security.ini.
#include <QByteArray>
#include <QString>

namespace Cipher {
// Sealed bytes: a fresh random nonce followed by the secretbox of the UTF-8 text.
// offset is kept for the callers' signature; only 0 is used.
QByteArray Encrypt(const QString &text, const QString &key, int offset = 0);
// The text, or the empty text when data was not sealed with key (or is damaged).
QString Decrypt(const QByteArray &data, const QString &key, int offset = 0);
QString Base64Encode(const QByteArray &data);
QByteArray Base64Decode(const QString &text);

// One-way: libsodium's salted password hash in its own text form ("$argon2id$..."), of the
// password folded to one letter case, since every password comparison ignores letter case.
// Empty when the hash could not be made (out of memory).
QString HashPassword(const QString &password);
// True when password, in any letter case, is the one hashed into hash.
bool VerifyPassword(const QString &hash, const QString &password);
// True when hash is a hash text that VerifyPassword can check, at no more cost than HashPassword
// spends: a text naming more passes or memory is not checked.
bool IsPasswordHash(const QString &hash);
// For tests and fuzzing only (the program never calls it): hashes made from now on use the
// library's smallest cost, so that runs over many inputs do not pay a full hash each.
void useCheapHashesForTesting();

// The key text (default "quillbank") and the built-in default password (default "lanterns").
QString keyText();
QString defaultPassword();
} // namespace Cipher
