// DeviceError.h: the failures the module raises: a device call's as
// mastertest.DeviceError (the call's name, its status code and the status's
// name), a bus job's as its subclass BusError, a missing acknowledge as
// NackError (BindDeviceError in Bindings.h).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "devices/PlxApi.h"
#include "ops/Failure.h"

namespace mtpy {

// Thrown in C++ where a device call failed; pybind11 turns it into
// mastertest.DeviceError. It is made under DeviceCall, where the GIL is
// released, so it touches no Python object unless given one: a `result`
// left null is raised as None.
struct DeviceFailure {
    std::string call; // "VizuvaduridEmitterFIFOWrite"
    PlxStatus status;
    std::string detail; // what the call was for, when the status alone does not say
    pybind11::object result{}; // the error's `result`: what the run did before it ended
};

// Thrown where a bus job failed on the bus, its device calls all done:
// the bus stalled, a frame was dropped, a reply was lost, or (nackMessage
// set) an I2C byte was not acknowledged. pybind11 turns it into
// mastertest.BusError, or NackError for a missing acknowledge. A null
// `result` is raised as None, as DeviceFailure's.
struct BusFailure {
    std::string job;  // "i2c_transfer"
    std::string text; // what went wrong
    pybind11::object result{};
    // A transfer's missing acknowledge: the message (1 on) and its byte
    // (0 the address byte, 1 on the data bytes); 0 for any other failure.
    std::size_t nackMessage = 0;
    std::uint32_t nackByte = 0;
    std::uint8_t nackAddress = 0; // the message's 7-bit address
};

// Throws DeviceFailure when `status` is not PLX_STATUS_OK.
void Check(const char *call, PlxStatus status);

// Throws for what made a job of ops/ fail: DeviceFailure when a device
// call of the job was refused (its call and status), BusFailure with the
// failure's text when every call answered OK.
[[noreturn]] void ThrowJobError(const char *job, const ops::Failure &failure);

} // namespace mtpy
