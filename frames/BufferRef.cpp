// BufferRef.cpp: the buffer calls' record.
#include "frames/BufferRef.h"

BufferRef g_bufferRef;
