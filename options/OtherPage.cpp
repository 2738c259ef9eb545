#include "options/OtherPage.h"

#include "res/resource.h"

COtherProp::COtherProp() : CSAPrefsSubDlg(IDD_OTHER_PROP) {}
