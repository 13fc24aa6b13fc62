#pragma once

// A home folder of its own for one test: the user's folders (Documents, Downloads) start missing
// and whatever the code under test writes there goes away with the test.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

struct TemporaryHome {
    TemporaryHome()
        : saved(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(dir.path()));
    }
    ~TemporaryHome() { qputenv("HOME", saved); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QTemporaryDir dir;
    QByteArray saved;
};
