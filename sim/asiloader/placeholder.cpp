// Stand-in dinput8.dll: the file of the ASI loader that the checker program looks for beside the
// game. It loads nothing and exports nothing: the stand-in game loads the .asi files in its folder
// itself and uses no DirectInput, so this file only makes a game folder that the build assembles
// (the README's checker example) whole in the checker's eyes. Test equipment only.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
