#pragma once

#include <string>
#include <vector>

// Opens a console of the process's own and points the standard streams at it.
void OpenDebugConsole();

// The process's command-line arguments after the program path, in UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8();

// One wide text in UTF-8; empty for a null text or one that cannot be converted.
std::string Utf16ToUtf8(const wchar_t *text);

// The program from console to teardown; the exit code.
int RunHost();
