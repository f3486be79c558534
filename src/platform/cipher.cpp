#include "platform/cipher.h"

#include <QRegularExpression>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>
#include <mutex>
#include <sodium.h>

namespace
{
const char *const BuiltInKeyText = "quillbank";
const char *const BuiltInDefaultPassword = "lanterns";

// Separates our derived keys from any other use of the same key text.
const char *const KeyContext = "Quorvel password key";

void initSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            qFatal("libsodium could not be initialised");
    });
}

// One fast hash: this runs every time a pupil file is read.
void deriveKey(const QString &keyText, unsigned char key[crypto_secretbox_KEYBYTES])
{
    const QByteArray text = keyText.toUtf8();
    crypto_generichash(key, crypto_secretbox_KEYBYTES,
                       reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()),
                       reinterpret_cast<const unsigned char *>(KeyContext), strlen(KeyContext));
}

// Quick enough for a dialog's check on a busy classroom computer.
const unsigned long long HashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t HashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;

std::atomic<bool> cheapHashes{false};

// The cost a hash text names ("$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$..."). A stored text
// sets the cost of checking it, so one that asks for more than this program spends is refused.
bool withinOurCost(const QString &hash)
{
    static const QRegularExpression cost(
        QStringLiteral("^\\$argon2id?(\\$v=[0-9]+)?\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=[0-9]{1,10}\\$"));
    const QRegularExpressionMatch m = cost.match(hash);
    return m.hasMatch() && m.captured(2).toULongLong() <= HashMemory / 1024 &&
           m.captured(3).toULongLong() <= HashOps;
}

// The bytes that are hashed: the password folded to one letter case, as UTF-8.
QByteArray hashInput(const QString &password)
{
    return password.toCaseFolded().toUtf8();
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

QString securitySetting(const QString &name, const QString &builtIn)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quorvel/Quorvel Security.ini");
    // Read only: a missing file keeps the built-in values and is not created. Anything but a
    // regular file (a named pipe would stop the reading for ever) counts as missing.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return builtIn;
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(name, builtIn).toString();
}
} // namespace

QByteArray Cipher::Encrypt(const QString &text, const QString &key, int offset)
{
    Q_UNUSED(offset);
    initSodium();
    unsigned char k[crypto_secretbox_KEYBYTES];
    deriveKey(key, k);
    const QByteArray plain = text.toUtf8();
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      '\0');
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()), size_t(plain.size()),
                          out, k);
    sodium_memzero(k, sizeof k);
    return sealed;
}

QString Cipher::Decrypt(const QByteArray &data, const QString &key, int offset)
{
    Q_UNUSED(offset);
    initSodium();
    const size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (size_t(data.size()) < overhead)
        return QString();
    unsigned char k[crypto_secretbox_KEYBYTES];
    deriveKey(key, k);
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    QByteArray plain(data.size() - qsizetype(overhead), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                              in + crypto_secretbox_NONCEBYTES,
                                              size_t(data.size()) - crypto_secretbox_NONCEBYTES, in, k);
    sodium_memzero(k, sizeof k);
    if (rc != 0)
        return QString();
    // Every character comes back, a leading U+FEFF too (fromUtf8 would take it for a byte-order mark).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(plain);
    wipe(plain);
    return text;
}

QString Cipher::HashPassword(const QString &password)
{
    initSodium();
    QByteArray input = hashInput(password);
    char out[crypto_pwhash_STRBYTES];
    const bool cheap = cheapHashes.load();
    const int rc = crypto_pwhash_str(out, input.constData(), size_t(input.size()),
                                     cheap ? crypto_pwhash_OPSLIMIT_MIN : HashOps,
                                     cheap ? crypto_pwhash_MEMLIMIT_MIN : HashMemory);
    wipe(input);
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

bool Cipher::VerifyPassword(const QString &hash, const QString &password)
{
    if (!IsPasswordHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    QByteArray input = hashInput(password);
    const int rc = crypto_pwhash_str_verify(stored.constData(), input.constData(), size_t(input.size()));
    wipe(input);
    return rc == 0;
}

bool Cipher::IsPasswordHash(const QString &hash)
{
    initSodium();
    // The library's own parse of the text; -1 is a text it cannot check against.
    const QByteArray stored = hash.toLatin1();
    if (hash.isEmpty() || size_t(stored.size()) >= crypto_pwhash_STRBYTES ||
        QString::fromLatin1(stored) != hash)
        return false;
    return crypto_pwhash_str_needs_rehash(stored.constData(), HashOps, HashMemory) >= 0 &&
           withinOurCost(hash);
}

void Cipher::useCheapHashesForTesting()
{
    cheapHashes = true;
}

QString Cipher::Base64Encode(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QByteArray Cipher::Base64Decode(const QString &text)
{
    // Damaged text decodes to nothing rather than to some other bytes.
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

QString Cipher::keyText()
{
    return securitySetting(QStringLiteral("KeyText"), QString::fromLatin1(BuiltInKeyText));
}

QString Cipher::defaultPassword()
{
    return securitySetting(QStringLiteral("DefaultPassword"), QString::fromLatin1(BuiltInDefaultPassword));
}
