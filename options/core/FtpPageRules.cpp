/*
 * Decides by one comparison whether the program path is usable.
 */
#include "options/core/FtpPageRules.h"

bool IsFtpProgramPathEnabled(int nFtpOpenType)
{
    return nFtpOpenType == kFtpOpenInProgram;
}
