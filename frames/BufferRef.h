// BufferRef.h: the one record the I2C and JTAG buffer calls take.
#pragma once

#include "devices/Dalvo.h"

extern BufferRef g_bufferRef;

// Points g_bufferRef at `master` with option 0, as before every buffer call,
// and returns it.
BufferRef *RefreshBufferRef(MasterDescriptor *master);
