// Appending one page to a group file (section [Group], members "name"N,
// "url"N, "state"N and "download"N from 0).
#pragma once

#include "base/CString.h"

// Writes the page as a new member after the last one. FALSE without writing
// when a member has the same name, address and download value; FALSE too
// when the file could not be written. state FALSE stores "state"N = "0" (the
// page is not opened with the group); download -1 means none and is not stored.
BOOL AddToGroupFile(LPCTSTR name, CString url, BOOL state, int download, LPCTSTR groupFile);
