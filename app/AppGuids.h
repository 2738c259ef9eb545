// The program's own GUIDs, generated once and used unchanged everywhere;
// the registry scripts in res/ spell the same values.
#pragma once

#include <guiddef.h>

// {BF3F4B0E-1AAA-461D-A23A-C7C44231B912}
extern const GUID APPID_Korvalo;
// {8A2752E0-6F35-461E-BEA0-5D6D06A09B3A}: the content-filter protocol handler.
extern const CLSID CLSID_KorvaloNSHandle;
// {CBBFB1A6-5CB5-4172-87A9-5AE78544A2FE}: the handler's own interface.
extern const IID IID_IKorvaloNSHandle;
