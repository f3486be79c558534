#pragma once
// The teacher password, checked and never read back: only libsodium's one-way hash of it is
// kept, in memory and on line 8 of the preferences file. Letter case does not count.
#include <QString>

class TeacherPasswordHash
{
public:
    // Keeps the hash of password, not the password.
    void set(const QString &password);
    // No password: no entry matches (the value before the preferences are read).
    void clear();
    bool isEmpty() const { return m_hash.isEmpty(); }
    // True when entry is the password, letter case ignored.
    bool matches(const QString &entry) const;
    // True when the password is still the built-in default, in any letter case.
    bool isDefault() const;

    // Line 8 of the preferences file: the hash form. A line that could not be read is given back
    // as it was read; no password gives the empty line, which reads as the default.
    QString line() const;
    // Reads line 8 in any of its forms: the hash form, the older scrambled form (deciphered and
    // hashed at once) or a plain password. An empty line means the built-in default; a line that
    // cannot be read (a hash that would cost more to check than this program spends among them)
    // means the default too, and is kept for the next save.
    void setLine(const QString &line);

    // True when the last line read held the password in an older, readable form (scrambled,
    // plain, or empty for the default), which is to be replaced by the hash form.
    bool readFromOlderForm() const { return m_olderForm; }

    // The keyword that starts the hash form.
    static QString mark();

private:
    QString m_hash;
    QString m_unread;
    bool m_olderForm = false;
};
