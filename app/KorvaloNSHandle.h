// The content-filter class that the program serves as a COM class object
// (registry script IDR_KORVALONSHANDLE). For now an object of it offers only
// its identity; the protocol handler's interfaces come with the content filter.
#pragma once

#include "app/AppGuids.h"
#include "res/resource.h"
#include "win/ComObject.h"

class CKorvaloNSHandle : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CKorvaloNSHandle, &CLSID_KorvaloNSHandle>,
                         public IUnknown {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_KORVALONSHANDLE)
    BEGIN_COM_MAP(CKorvaloNSHandle)
        COM_INTERFACE_ENTRY(IUnknown)
    END_COM_MAP()
};
