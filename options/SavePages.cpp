#include "options/SavePages.h"

#include "res/resource.h"

CSaveProp::CSaveProp() : CSAPrefsSubDlg(IDD_SAVE_PROP) {}
CDownProp::CDownProp() : CSAPrefsSubDlg(IDD_DOWN_PROP) {}
CFtpProp::CFtpProp() : CSAPrefsSubDlg(IDD_FTP_PROP) {}
