// Entry point of Korvalo.exe. The application object does not exist yet:
// the program starts, registers nothing and ends cleanly.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
