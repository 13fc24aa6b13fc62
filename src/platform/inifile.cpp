/*
 * Reads and writes a small INI text. read() turns the file into an ordered list of sections, each
 * an ordered list of key/value entries; find(), value() and boolValue() look entries up by section
 * and key without regard to case, setValue() and setBool() change or append entries in place, and
 * write() turns the whole list back into text. Sections and keys keep the order in which they were
 * first seen, so a read, change and write keeps the layout, but comment and blank lines are
 * dropped on reading.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every section and key match in this file goes through here, so "[Main]" and "[MAIN]" are one
// section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile IniFile::read(const QString &path, QString *error)
{
    IniFile ini;
    QFile file(path);
    // A missing file is no error: *error is left untouched and exists() stays false.
    if (!file.exists())
        return ini;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return ini;
    }
    // Set as soon as the file opens, so an empty but readable file still exists().
    ini.m_exists = true;
    QString text = QString::fromUtf8(file.readAll());
    // Without this the mark would stick to the first line and hide a header there.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    Section *current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Splitting on "\n" and chopping one "\r" reads both LF and CRLF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        // The header is tested on the trimmed line, so "  [ Main ]  " names the section "Main".
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            auto it = std::find_if(ini.m_sections.begin(), ini.m_sections.end(),
                [&](const Section &s) { return sameName(s.name, name); });
            if (it == ini.m_sections.end()) {
                ini.m_sections.append(Section { name, {} });
                // The pointer is taken again after each append to m_sections, which may move the
                // sections; appending entries to `current` does not move them.
                current = &ini.m_sections.last();
            } else {
                current = &*it;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=", and key lines before the first header, are skipped.
        if (eq < 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the key is trimmed; the value is the raw rest of the line after the first "=", so
        // "pw = a=b " keeps " a=b " with its blanks and second "=".
        const QString value = line.mid(eq + 1);
        auto it = std::find_if(current->entries.begin(), current->entries.end(),
            [&](const Entry &e) { return sameName(e.key, key); });
        // A repeated key keeps its first place and spelling, but the later value wins.
        if (it == current->entries.end())
            current->entries.append(Entry { key, value });
        else
            it->value = value;
    }
    return ini;
}

const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameName(e.key, key))
                return &e;
        }
    }
    return nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const Entry *e = find(section, key);
    return e ? e->value : fallback;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool fallback) const
{
    const Entry *e = find(section, key);
    if (!e)
        return fallback;
    bool ok = false;
    // Trimmed first, so " 1 " reads as true and "-2" as true; "yes" or "1.5" fail toInt and give
    // the fallback.
    const int number = e->value.trimmed().toInt(&ok);
    return ok ? number != 0 : fallback;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    // "a\r\nb" becomes "a  b": one blank for each break character.
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    auto sit = std::find_if(m_sections.begin(), m_sections.end(),
        [&](const Section &s) { return sameName(s.name, section); });
    if (sit == m_sections.end()) {
        m_sections.append(Section { section, {} });
        // Taken again after the append, which may have reallocated the list.
        sit = m_sections.end() - 1;
    }
    auto eit = std::find_if(sit->entries.begin(), sit->entries.end(),
        [&](const Entry &e) { return sameName(e.key, key); });
    if (eit == sit->entries.end())
        sit->entries.append(Entry { key, clean });
    else
        eit->value = clean;
}

void IniFile::setBool(const QString &section, const QString &key, bool value)
{
    setValue(section, key, value ? u"1"_s : u"0"_s);
}

bool IniFile::write(const QString &path, QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo info(path);
    // mkpath() also succeeds when the folder exists already.
    if (!QDir().mkpath(info.absolutePath()))
        return fail(u"cannot create the folder %1"_s.arg(info.absolutePath()));

    QString text;
    for (const Section &s : m_sections) {
        // A blank line goes between sections only, and every entry line ends with "\n".
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + s.name + u"]\n"_s;
        for (const Entry &e : s.entries)
            text += e.key + u'=' + e.value + u'\n';
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The file holds a password: only the owner may read it, from the first byte on.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting() discards the temporary file, so the file at `path` keeps its old
        // content.
        file.cancelWriting();
        return fail(file.errorString());
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    // commit() replaces the file at `path` only here; on failure the old file stays.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
