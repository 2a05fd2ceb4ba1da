// BufferRef.cpp: the buffer calls' record.
#include "frames/BufferRef.h"

BufferRef g_bufferRef;

BufferRef *RefreshBufferRef(MasterDescriptor *master)
{
    g_bufferRef.option = 0;
    g_bufferRef.master = master;
    return &g_bufferRef;
}
