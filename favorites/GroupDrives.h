// The system's answer on a drive letter, for the rules that decide where a
// group's program lies.
#pragma once

#include "win/WinTypes.h"

// TRUE when the drive is a network share mapped to the letter.
BOOL IsMappedNetworkDrive(char chDrive);
