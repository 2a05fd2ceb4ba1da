// BufferRef.h: the one record the I2C and JTAG buffer calls take; the
// operations core points it at the master before each call
// (ops::RefreshBufferRef).
#pragma once

#include "devices/Dalvo.h"

extern BufferRef g_bufferRef;
