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

// The key text (default "quillbank") and the built-in default password (default "lanterns").
QString keyText();
QString defaultPassword();
} // namespace Cipher
