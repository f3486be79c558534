#include "shell/teacherpassword.h"

#include "platform/cipher.h"

#include <algorithm>

namespace
{
const QString kHashMark = QStringLiteral("PasswordHash:");
const QString kScrambledMark = QStringLiteral("EncryptedB:");

// Overwrites a password's characters before its memory is given back.
void wipe(QString &text)
{
    if (!text.isEmpty())
        std::fill(text.begin(), text.end(), QChar(u' '));
    text.clear();
}
} // namespace

QString TeacherPasswordHash::mark()
{
    return kHashMark;
}

void TeacherPasswordHash::set(const QString &password)
{
    m_hash = Cipher::HashPassword(password);
    m_unread.clear();
    m_olderForm = false;
}

void TeacherPasswordHash::clear()
{
    m_hash.clear();
    m_unread.clear();
    m_olderForm = false;
}

bool TeacherPasswordHash::matches(const QString &entry) const
{
    return !m_hash.isEmpty() && Cipher::VerifyPassword(m_hash, entry);
}

bool TeacherPasswordHash::isDefault() const
{
    return matches(Cipher::defaultPassword());
}

QString TeacherPasswordHash::line() const
{
    if (!m_unread.isEmpty())
        return m_unread;
    return m_hash.isEmpty() ? QString() : kHashMark + m_hash;
}

void TeacherPasswordHash::setLine(const QString &line)
{
    if (line.startsWith(kHashMark, Qt::CaseInsensitive)) {
        const QString hash = line.mid(kHashMark.size());
        if (Cipher::IsPasswordHash(hash)) {
            m_hash = hash;
            m_unread.clear();
            m_olderForm = false;
            return;
        }
    } else if (line.contains(kScrambledMark, Qt::CaseInsensitive)) {
        QString password =
            Cipher::Decrypt(Cipher::Base64Decode(line.section(u':', 1, 1)), Cipher::keyText(), 0);
        if (!password.isEmpty()) {
            set(password);
            wipe(password);
            m_olderForm = true;
            return;
        }
    } else {
        // An empty line (a file from before teacher passwords) is the default: its hash is
        // written once, as an older line's is, so no later start has to make it again.
        set(line.isEmpty() ? Cipher::defaultPassword() : line);
        m_olderForm = true;
        return;
    }
    // Could not be read: the default opens, and the line is written back as it stands.
    set(Cipher::defaultPassword());
    m_unread = line;
}
