/*
 * Checks that text sealed under a key comes back under that key alone, that unreadable input
 * yields an empty string, that the Base64 line form is exact, that a password hash asking for too
 * much work is refused, and that a settings file can replace the built-in key and default
 * password. Rows from a _data function feed the test of the same name. The settings test writes a
 * file, and removes it at its start and end so that the built-in values apply again.
 */
#include "platform/cipher.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

class TestCipher : public QObject
{
    Q_OBJECT

    static QString settingsPath()
    {
        // GenericConfigLocation adds no application name, so the folder is spelled out. The path
        // must be the one Cipher reads, or the overrides written below would change nothing.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/Quorvel/Quorvel Security.ini";
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("lanterns");
        QTest::newRow("accents") << QStringLiteral("Zoë Ærøskøbing ß √");
        // The escape \x11 ends at g, which is no hex digit, so the text holds one control
        // character and then a plain g.
        QTest::newRow("separators") << QStringLiteral("a|b\\c/d,e:f\x11g");
        QTest::newRow("long") << QString(5000, QChar('x')) + QStringLiteral("end");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        const QByteArray sealed = Cipher::Encrypt(text, "quillbank", 0);
        // The exception for empty text is needed because a QByteArray is said to contain the empty
        // array wherever it is looked for.
        QVERIFY(!sealed.contains(text.toUtf8()) || text.isEmpty());
        QCOMPARE(Cipher::Decrypt(sealed, "quillbank", 0), text);
        // Through the stored line form as well.
        const QString line = Cipher::Base64Encode(sealed);
        QCOMPARE(Cipher::Decrypt(Cipher::Base64Decode(line), "quillbank"), text);
    }

    void freshNoncePerValue()
    {
        const QByteArray a = Cipher::Encrypt("secret", "quillbank");
        const QByteArray b = Cipher::Encrypt("secret", "quillbank");
        // Equal text under an equal key must still give different bytes. Both decrypt below, so
        // whatever differs has to travel inside the sealed value.
        QVERIFY(a != b);
        QCOMPARE(Cipher::Decrypt(a, "quillbank"), QStringLiteral("secret"));
        QCOMPARE(Cipher::Decrypt(b, "quillbank"), QStringLiteral("secret"));
    }

    void unreadableValuesAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("data");
        QByteArray sealed = Cipher::Encrypt("secret", "quillbank");
        QTest::newRow("other key") << Cipher::Encrypt("secret", "quillbanK");
        QByteArray flipped = sealed;
        // Flips the lowest bit of the last byte. The length stays right, so the damage shows only
        // in the content.
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
        QTest::newRow("damaged") << flipped;
        QTest::newRow("truncated") << sealed.left(sealed.size() - 1);
        QTest::newRow("shorter than header") << sealed.left(20);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(64, 'z');
    }
    void unreadableValuesAreEmpty()
    {
        QFETCH(QByteArray, data);
        // QString counts null and empty as equal, so a caller cannot tell a failed Decrypt from a
        // sealed empty text.
        QCOMPARE(Cipher::Decrypt(data, "quillbank"), QString());
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the constructor would otherwise stop at the zero byte and
        // make an empty array.
        QTest::newRow("one") << QByteArray("\x00", 1);
        QTest::newRow("binary") << QByteArray("\xff\x00\x10 abc\xfe", 8);
        QTest::newRow("text") << QByteArray("EncryptedB:");
    }
    void base64()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cipher::Base64Decode(Cipher::Base64Encode(bytes)), bytes);
    }

    void base64KnownValueAndBadInput()
    {
        QCOMPARE(Cipher::Base64Encode("Man"), QStringLiteral("TWFu"));
        // A trailing carriage return is passed over, but a foreign character within the text, as
        // below, voids the whole result instead of shortening it.
        QCOMPARE(Cipher::Base64Decode("TWFu\r"), QByteArray("Man"));
        QCOMPARE(Cipher::Base64Decode("TW*u"), QByteArray());
        QCOMPARE(Cipher::Base64Decode(QStringLiteral("TWé")), QByteArray());
    }

    // A hash text names the cost of checking it. One that asks for more passes or memory than the
    // program's own hash is not checked at all (a planted line could hold the program for minutes);
    // one that asks for less or the same is.
    void hashCostIsBounded_data()
    {
        QTest::addColumn<QString>("cost"); // in place of the program's own "m=65536,t=2,p=1"
        QTest::addColumn<bool>("checked");
        QTest::newRow("the program's own") << "m=65536,t=2,p=1" << true;
        QTest::newRow("cheaper") << "m=8,t=1,p=1" << true;
        QTest::newRow("3000 passes") << "m=65536,t=3000,p=1" << false;
        QTest::newRow("1 KiB more memory") << "m=65537,t=2,p=1" << false;
        QTest::newRow("a gibibyte and 4 passes") << "m=1048576,t=4,p=1" << false;
    }
    void hashCostIsBounded()
    {
        QFETCH(QString, cost);
        QFETCH(bool, checked);
        const QString own = Cipher::HashPassword("Owl42");
        // If the program's own cost changed, the replace below would find nothing and every row
        // would test the unaltered hash.
        QVERIFY2(own.contains("$m=65536,t=2,p=1$"), qPrintable(own));
        QString hash = own;
        hash.replace("m=65536,t=2,p=1", cost);
        QCOMPARE(Cipher::IsPasswordHash(hash), checked);
        QElapsedTimer answer;
        answer.start();
        // The cost enters the computation, so the cheaper row is checked and still does not match:
        // its digest was made at another cost.
        QCOMPARE(Cipher::VerifyPassword(hash, "Owl42"), cost == "m=65536,t=2,p=1");
        if (!checked)
            QVERIFY2(answer.elapsed() < 5000, qPrintable(QString::number(answer.elapsed()) + " ms"));
    }

    void settingsDefaultsAndOverride()
    {
        QFile::remove(settingsPath());
        QCOMPARE(Cipher::keyText(), QStringLiteral("quillbank"));
        QCOMPARE(Cipher::defaultPassword(), QStringLiteral("lanterns"));
        // Reading the defaults leaves no file behind.
        QVERIFY(!QFile::exists(settingsPath()));

        {
            // The inner block matters: QSettings writes its file at the latest when destroyed,
            // which must come before Cipher reads it.
            QSettings settings(settingsPath(), QSettings::IniFormat);
            settings.setValue("KeyText", "another key");
            settings.setValue("DefaultPassword", "pëncils");
        }
        QCOMPARE(Cipher::keyText(), QStringLiteral("another key"));
        QCOMPARE(Cipher::defaultPassword(), QStringLiteral("pëncils"));
        const QByteArray sealed = Cipher::Encrypt("owl", Cipher::keyText());
        QCOMPARE(Cipher::Decrypt(sealed, "quillbank"), QString());
        QCOMPARE(Cipher::Decrypt(sealed, Cipher::keyText()), QStringLiteral("owl"));

        // Only what is set overrides; the rest keeps its built-in value.
        QVERIFY(QFile::remove(settingsPath()));
        {
            QSettings settings(settingsPath(), QSettings::IniFormat);
            settings.setValue("DefaultPassword", "chalk");
        }
        // The key from the deleted file must not linger in memory, so the built-in one is back.
        QCOMPARE(Cipher::keyText(), QStringLiteral("quillbank"));
        QCOMPARE(Cipher::defaultPassword(), QStringLiteral("chalk"));
        QVERIFY(QFile::remove(settingsPath()));
    }
};

QV_TEST_MAIN(TestCipher)
#include "tst_cipher.moc"
