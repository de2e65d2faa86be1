/*
 * Wraps the backend vertex and index buffers of the graphics device GD. The backend buffer is
 * created lazily by GetD3DVertexBuffer or GetD3DIndexBuffer, sized length times element size, and
 * registered with GD as a device object; ReleaseDeviceObject drops it and unregisters it. Every
 * setter goes through Changing, which refuses while locked and releases the backend buffer, so the
 * next Lock creates one of the new size. Lock and Unlock must alternate, and TGBufferUnlockGuard
 * ends a lock when a scope is left.
 */
#include "UGVertexBuffer.h"

#include "UGError.h"
#include "UGGraphicsDevice.h"

namespace {

IGRenderBackend& DeviceBackend() {
    // Creating a backend buffer without a device raises instead of dereferencing a null GD.
    if (!GD) throw Error("No graphics device");
    return GD->GetBackend();
}

// The first Count elements of a buffer of Length; 0 means all of them.
std::uint32_t LockCount(int Count, int Length, const char* Kind) {
    if (Count < 0 || Count > Length)
        throw Error(Format("%s lock of %d elements beyond its length %d", Kind, Count, Length));
    // Example: Count 0 with Length 100 gives 100, Count 10 gives 10, and Count 101 or -1 raises.
    return std::uint32_t(Count == 0 ? Length : Count);
}

} // namespace

// --- TGVertexBuffer ------------------------------------------------------------------------------

TGVertexBuffer::TGVertexBuffer(TGObject* AOwner) : TGObject(AOwner) {
    CheckMainThread("A vertex buffer");
}

TGVertexBuffer::TGVertexBuffer(TGObject* AOwner, std::uint32_t Format, int Length)
    : TGVertexBuffer(AOwner, Format, Length, VertexSize(Format)) {}

TGVertexBuffer::TGVertexBuffer(TGObject* AOwner, std::uint32_t Format, int Length, int Stride)
    : TGObject(AOwner), FLength(Length), FStride(Stride), FFormat(Format) {
    CheckMainThread("A vertex buffer");
    if (Length < 0 || Stride < 0) throw Error("Negative vertex buffer size");
}

TGVertexBuffer::~TGVertexBuffer() {
    CheckMainThread("A vertex buffer");
    // The device is notified first; ReleaseDeviceObject then unlocks and frees any backend buffer
    // still held.
    if (GD) GD->VertexBufferDestroyed(this);
    ReleaseDeviceObject();
}

void TGVertexBuffer::Changing() {
    if (FLocked) throw Error("Vertex buffer is locked");
    ReleaseDeviceObject();
}

void TGVertexBuffer::SetFormat(std::uint32_t Value) {
    // Changing runs before the fields change, so a locked buffer keeps its old format and stride
    // when it raises.
    Changing();
    FFormat = Value;
    FStride = VertexSize(Value);
}

void TGVertexBuffer::SetLength(int Value) {
    if (Value < 0) throw Error("Negative vertex buffer length");
    Changing();
    FLength = Value;
}

void TGVertexBuffer::SetStride(int Value) {
    if (Value < 0) throw Error("Negative vertex buffer stride");
    Changing();
    FStride = Value;
}

void TGVertexBuffer::SetIsSysMem(bool Value) {
    Changing();
    FIsSysMem = Value;
}

void* TGVertexBuffer::Lock(int Count, TGLockMode Mode) {
    if (FLocked) throw Error("Vertex buffer is already locked");
    if (Mode != lmWriteOnly && !FIsSysMem) throw Error("Vertex buffer invalid access mode");
    std::uint32_t Elements = LockCount(Count, FLength, "Vertex buffer");
    // The backend lock takes no range, so Count only sets the size recorded in the lock
    // description.
    void* Data = GetD3DVertexBuffer()->Lock();
    // Set only after the backend lock returns, so a failing creation or lock leaves the buffer
    // unlocked.
    FLocked = true;
    // Example: a lock of 10 vertices at stride 32 records 320 bytes.
    FLockDesc = {Mode, Elements * std::uint32_t(FStride), Data};
    return Data;
}

void TGVertexBuffer::Unlock() {
    if (!FLocked) throw Error("Vertex buffer is not locked");
    FLocked = false;
    FLockDesc = {};
    FD3DVertexBuffer->Unlock();
}

IGBackendBuffer* TGVertexBuffer::GetD3DVertexBuffer() {
    if (!FD3DVertexBuffer) {
        RenderAssert(
            DeviceBackend().CreateVertexBuffer(std::size_t(FLength) * FStride, FFormat, FD3DVertexBuffer));
        // Registration lets the device release this buffer before its backend goes.
        GD->RegisterDeviceObject(this);
    }
    return FD3DVertexBuffer.get();
}

void TGVertexBuffer::ReleaseDeviceObject() {
    if (!FD3DVertexBuffer) return;
    // Changing never reaches this while locked, but the destructor and the device may, so any
    // pending lock is ended before the buffer is freed.
    if (FLocked) {
        FD3DVertexBuffer->Unlock();
        FLocked = false;
    }
    if (GD) {
        // The device must not keep the backend buffer bound, nor think this one still is.
        GD->ForgetVertexBuffer(this);
        GD->UnregisterDeviceObject(this);
    }
    FD3DVertexBuffer.reset();
}

// --- TGIndexBuffer -------------------------------------------------------------------------------

TGIndexBuffer* TGIndexBuffer::CreateEx(TGObject* AOwner, int Length) {
    auto* Buffer = new TGIndexBuffer(AOwner);
    // The new buffer holds no backend buffer yet, so Changing releases nothing and only the length
    // check applies.
    Buffer->SetLength(Length);
    return Buffer;
}

TGIndexBuffer::TGIndexBuffer(TGObject* AOwner) : TGObject(AOwner) {
    CheckMainThread("An index buffer");
}

TGIndexBuffer::~TGIndexBuffer() {
    CheckMainThread("An index buffer");
    if (GD) GD->IndexBufferDestroyed(this);
    ReleaseDeviceObject();
}

void TGIndexBuffer::Changing() {
    if (FLocked) throw Error("Index buffer is locked");
    ReleaseDeviceObject();
}

void TGIndexBuffer::SetLength(int Value) {
    if (Value < 0) throw Error("Negative index buffer length");
    Changing();
    FLength = Value;
}

void TGIndexBuffer::SetIsSysMem(bool Value) {
    Changing();
    FIsSysMem = Value;
}

std::uint16_t* TGIndexBuffer::Lock(int Count, TGLockMode Mode) {
    if (FLocked) throw Error("Index buffer is already locked");
    if (Mode != lmWriteOnly && !FIsSysMem) throw Error("Index buffer invalid access mode");
    std::uint32_t Elements = LockCount(Count, FLength, "Index buffer");
    void* Data = GetD3DIndexBuffer()->Lock();
    FLocked = true;
    // Two bytes per 16-bit index: a lock of 50 indices records 100 bytes.
    FLockDesc = {Mode, Elements * 2, Data};
    return static_cast<std::uint16_t*>(Data);
}

void TGIndexBuffer::Unlock() {
    if (!FLocked) throw Error("Index buffer is not locked");
    FLocked = false;
    FLockDesc = {};
    FD3DIndexBuffer->Unlock();
}

IGBackendBuffer* TGIndexBuffer::GetD3DIndexBuffer() {
    if (!FD3DIndexBuffer) {
        // Sized at two bytes per index, with no format as vertex buffers have.
        RenderAssert(DeviceBackend().CreateIndexBuffer(std::size_t(FLength) * 2, FD3DIndexBuffer));
        GD->RegisterDeviceObject(this);
    }
    return FD3DIndexBuffer.get();
}

void TGIndexBuffer::ReleaseDeviceObject() {
    if (!FD3DIndexBuffer) return;
    if (FLocked) {
        FD3DIndexBuffer->Unlock();
        FLocked = false;
    }
    if (GD) {
        GD->ForgetIndexBuffer(this);
        GD->UnregisterDeviceObject(this);
    }
    FD3DIndexBuffer.reset();
}

TG_DEFINE_CLASS_DESC(TGVertexBuffer,
                     B.Property("Length", &TGVertexBuffer::GetLength, &TGVertexBuffer::SetLength)
                         .Property("Stride", &TGVertexBuffer::GetStride, &TGVertexBuffer::SetStride)
                         .Property("Format", &TGVertexBuffer::GetFormat, &TGVertexBuffer::SetFormat)
                         .Property("IsSysMem", &TGVertexBuffer::GetIsSysMem, &TGVertexBuffer::SetIsSysMem))

TG_DEFINE_CLASS_DESC(TGIndexBuffer,
                     B.Property("Length", &TGIndexBuffer::GetLength, &TGIndexBuffer::SetLength)
                         .Property("IsSysMem", &TGIndexBuffer::GetIsSysMem, &TGIndexBuffer::SetIsSysMem))
