#include "host_entry.h"

#include <windows.h>

// The command line is read from the system itself and the window always shows normally.
int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    return RunHost();
}
