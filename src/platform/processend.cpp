#include "platform/processend.h"

#include "platform/seams.h"

#include <cstdio>

void endProcessNow(int exitCode)
{
    // The settings file is committed when it is saved (IniFile::write renames a finished file),
    // so only the C streams can hold unwritten bytes here: _exit would drop them.
    std::fflush(nullptr);
    seams::current().endProcess(exitCode);
}
