#pragma once

#include <QtGlobal>

// The process's peak resident memory in kB since the last resetPeakMemory() (or since it
// started); 0 where /proc does not tell.
qint64 peakMemoryKb();
void resetPeakMemory();
