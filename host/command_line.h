#pragma once

#include <QStringList>

// The studio's command line: --help and --version print and end the program before any window
// is made; everything else (tool and preview links) is handed to the app.
namespace command_line {

// True when the arguments ask only for --help or --version: such a start needs no display.
bool asksToPrintOnly(int argc, char **argv);

// Prints the help or version text and returns the exit code. Needs a QCoreApplication.
int printAndExit();

// The links and other positional arguments the studio was started with.
QStringList positionalArguments(const QStringList &arguments);

} // namespace command_line
