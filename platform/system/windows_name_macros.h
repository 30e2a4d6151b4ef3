#pragma once

// On Windows, <windows.h> defines SetWindowText, GetWindowText and MessageBox as macros for
// their wide-character functions, and the window toolkit's headers include it. Those macros would
// rename the methods of these names in some files and not in others. Here <windows.h> is taken
// in once, before any of those methods is declared, and the three macros are undone; a later
// #include <windows.h> changes nothing, its include guard being set.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef SetWindowText
#undef GetWindowText
#undef MessageBox
#endif
