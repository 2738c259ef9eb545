// The sections of the form-data file (FormData.ini): one per saved page,
// named with the page's address, and "General".
#pragma once

#include "base/CString.h"

#include <vector>

// The section names in file order, as the profile functions see them, so
// that every name listed can be read and deleted by that name. Empty when
// the file is missing.
std::vector<CString> ReadFormDataSectionNames(LPCTSTR formDataFile);

// The first section whose site root (GetSiteRootUrl) equals siteRoot without
// regard to case; "" when none does or the file cannot be read.
CString FindFormDataSectionIn(LPCTSTR formDataFile, CString siteRoot);
