#include "UGRenderBackend.h"

const char* RenderResultName(TGRenderResult Result) {
    switch (Result) {
    case rrOK:
        return "D3D_OK";
    case rrDeviceLost:
        return "D3DERR_DEVICELOST";
    case rrDeviceNotReset:
        return "D3DERR_DEVICENOTRESET";
    case rrOutOfVideoMemory:
        return "D3DERR_OUTOFVIDEOMEMORY";
    case rrOutOfMemory:
        return "E_OUTOFMEMORY";
    case rrInvalidCall:
        return "D3DERR_INVALIDCALL";
    case rrNotAvailable:
        return "D3DERR_NOTAVAILABLE";
    case rrWrongTextureFormat:
        return "D3DERR_WRONGTEXTUREFORMAT";
    }
    // A value outside the enumeration (a corrupted result) still gets a name, never a null.
    return "D3DERR_INVALIDCALL";
}
