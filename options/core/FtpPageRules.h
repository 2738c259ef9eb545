// The Ftp URL option page's rule that needs no window.
#pragma once

// [FtpOpen] "FtpOpenType": 0 in a page of this program, 1 in Internet
// Explorer, 2 in the program of "FtpExePath".
inline constexpr int kFtpOpenInProgram = 2;

// The program's path and its "..." button are usable only while ftp
// addresses go to that program.
bool IsFtpProgramPathEnabled(int nFtpOpenType);
