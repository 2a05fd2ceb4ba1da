// DeviceError.h: the failure of a device call, which the module raises as
// mastertest.DeviceError (the call's name, its status code and the
// status's name; BindDeviceError in Bindings.h).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "devices/PlxApi.h"

namespace mtpy {

// Thrown in C++ where a device call failed; pybind11 turns it into
// mastertest.DeviceError.
struct DeviceFailure {
    std::string call; // "VizuvaduridEmitterFIFOWrite"
    PlxStatus status;
    std::string detail; // what the call was for, when the status alone does not say
    pybind11::object result = pybind11::none(); // the error's `result`: what the run did before it ended
};

// Throws DeviceFailure when `status` is not PLX_STATUS_OK.
void Check(const char *call, PlxStatus status);

} // namespace mtpy
