#pragma once

#include <QString>

namespace bench {

// The floor the backend is measured against: a Qt HTTP server answering GET /NAME with the
// bytes of the file NAME in a folder, kept in memory. Prints "listening on PORT" first.
int runTrivialServer(const QString &folder);

} // namespace bench
