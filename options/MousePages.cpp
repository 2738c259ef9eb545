#include "options/MousePages.h"

#include "res/resource.h"

CGestureProp::CGestureProp() : CSAPrefsSubDlg(IDD_GESTURE_PROP) {}
CMouseProp::CMouseProp() : CSAPrefsSubDlg(IDD_MOUSE_PROP) {}
