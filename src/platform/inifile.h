#pragma once

// The small settings file of the client ("ayar.ini"): sections of "key=value" lines, UTF-8
// without a byte-order mark. Our own reader and writer because QSettings escapes keys with
// non-ASCII letters ("hatırla") and would not read a file written by hand.
//
// Sections and keys are found without regard to ASCII case, as the platform's INI routines did;
// a value is taken verbatim after the first "=", so a password with blanks survives a round trip.

#include <QList>
#include <QString>

class IniFile {
public:
    // Reads the file. A missing or unreadable file gives an empty IniFile whose exists() is
    // false (unreadable ones also fill *error when given).
    static IniFile read(const QString &path, QString *error = nullptr);

    bool exists() const { return m_exists; }

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    // "1" is true and "0" false, as the platform wrote them; any other whole number is true
    // when not 0; a missing or non-numeric value gives the fallback.
    bool boolValue(const QString &section, const QString &key, bool fallback) const;

    // Line breaks in a value are replaced by blanks: they would start a new line of the file.
    void setValue(const QString &section, const QString &key, const QString &value);
    void setBool(const QString &section, const QString &key, bool value);

    // Writes the whole file atomically (a temporary file renamed over the old one) with mode
    // 0600, creating the folder when missing. False with *error filled on failure; the old
    // file is then left as it was.
    bool write(const QString &path, QString *error = nullptr) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    const Entry *find(const QString &section, const QString &key) const;

    QList<Section> m_sections;
    bool m_exists = false;
};
