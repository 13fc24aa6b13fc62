/*
 * Reads and resets the kernel's peak resident size through /proc. A status line "VmHWM:   12345
 * kB" yields 12345; no file or no such line yields 0.
 */
#include "support/peakmemory.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

qint64 peakMemoryKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeakMemory()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
