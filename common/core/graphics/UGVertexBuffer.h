#pragma once
// Vertex and index buffers of the graphics device. The backend buffer is made on first use and
// made again after any change of size or format; buffers outside system memory may only be
// locked for writing.

#include "UGClassDesc.h"
#include "UGDeviceState.h"
#include "UGObject.h"

#include <cstdint>
#include <memory>

// Something that holds a backend object. The graphics device releases every one still alive
// before its backend goes, so that no backend object outlives the backend.
class IGDeviceObject {
public:
    virtual ~IGDeviceObject() = default;
    virtual void ReleaseDeviceObject() = 0;
};

class TGVertexBuffer : public TGObject, public IGDeviceObject {
    TG_CLASS(TGVertexBuffer, TGObject)
    TG_CLASS_DESC()
    explicit TGVertexBuffer(TGObject* AOwner = nullptr);
    // The stride comes from VertexSize(Format).
    TGVertexBuffer(TGObject* AOwner, std::uint32_t Format, int Length);
    TGVertexBuffer(TGObject* AOwner, std::uint32_t Format, int Length, int Stride);
    // Tells the graphics device, which drops it from its state and its saved states.
    ~TGVertexBuffer() override;

    int GetLength() const { return FLength; }
    int GetStride() const { return FStride; }
    std::uint32_t GetFormat() const { return FFormat; }
    bool GetIsSysMem() const { return FIsSysMem; }
    bool GetLocked() const { return FLocked; }
    const TGBufferLockDesc& GetLockDesc() const { return FLockDesc; }
    // Each setter releases the backend buffer; all are refused while locked. SetFormat also
    // takes the stride from VertexSize.
    void SetFormat(std::uint32_t Value);
    void SetLength(int Value);
    void SetStride(int Value);
    void SetIsSysMem(bool Value);

    // The first Count vertices (0: all). Refused when locked ("Vertex buffer is already
    // locked"), for any mode but lmWriteOnly outside system memory ("Vertex buffer invalid
    // access mode") and beyond the buffer's length.
    void* Lock(int Count, TGLockMode Mode);
    void Unlock();
    // Made on first use through the graphics device.
    IGBackendBuffer* GetD3DVertexBuffer();

    void ReleaseDeviceObject() override;

private:
    void Changing();

    int FLength = 0;
    int FStride = 0;
    std::uint32_t FFormat = 0;
    bool FLocked = false;
    bool FIsSysMem = false;
    TGBufferLockDesc FLockDesc;
    std::unique_ptr<IGBackendBuffer> FD3DVertexBuffer;
};

// 16-bit indices.
class TGIndexBuffer : public TGObject, public IGDeviceObject {
    TG_CLASS(TGIndexBuffer, TGObject)
    TG_CLASS_DESC()
    explicit TGIndexBuffer(TGObject* AOwner = nullptr);
    static TGIndexBuffer* CreateEx(TGObject* AOwner, int Length);
    ~TGIndexBuffer() override;

    int GetLength() const { return FLength; }
    bool GetIsSysMem() const { return FIsSysMem; }
    bool GetLocked() const { return FLocked; }
    void SetLength(int Value);
    void SetIsSysMem(bool Value);

    // As TGVertexBuffer::Lock, with "Index buffer ..." messages.
    std::uint16_t* Lock(int Count, TGLockMode Mode);
    void Unlock();
    IGBackendBuffer* GetD3DIndexBuffer();

    void ReleaseDeviceObject() override;

private:
    void Changing();

    int FLength = 0;
    bool FLocked = false;
    TGBufferLockDesc FLockDesc;
    std::unique_ptr<IGBackendBuffer> FD3DIndexBuffer;
    bool FIsSysMem = false;
};

// Unlocks a locked buffer when the scope is left, exceptions included.
class TGBufferUnlockGuard {
public:
    explicit TGBufferUnlockGuard(TGVertexBuffer* Buffer) : FVertexBuffer(Buffer) {}
    explicit TGBufferUnlockGuard(TGIndexBuffer* Buffer) : FIndexBuffer(Buffer) {}
    ~TGBufferUnlockGuard() {
        if (FVertexBuffer && FVertexBuffer->GetLocked()) FVertexBuffer->Unlock();
        if (FIndexBuffer && FIndexBuffer->GetLocked()) FIndexBuffer->Unlock();
    }
    TGBufferUnlockGuard(const TGBufferUnlockGuard&) = delete;
    TGBufferUnlockGuard& operator=(const TGBufferUnlockGuard&) = delete;

private:
    TGVertexBuffer* FVertexBuffer = nullptr;
    TGIndexBuffer* FIndexBuffer = nullptr;
};
