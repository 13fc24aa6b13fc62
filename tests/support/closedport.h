#pragma once

#include <QtGlobal>

// A port on the loopback that nobody listens on: taken from a listener that is closed again at
// once, so a connection there is refused. 0 when no listener could be opened.
quint16 closedPort();
