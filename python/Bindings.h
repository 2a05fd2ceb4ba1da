// Bindings.h: the parts of the mastertest module, each added by its file.
#pragma once

#include <pybind11/pybind11.h>

#include "python/Benches.h"

namespace mtpy {

void BindDeviceError(pybind11::module_ &module); // DeviceError.cpp
void BindBenches(pybind11::module_ &module);     // BenchBinding.cpp
void BindFrames(pybind11::module_ &module);      // FramesBinding.cpp
// The bus jobs' classes, and the jobs as methods of `master` (BusJobBinding.cpp).
void BindBusJobs(pybind11::module_ &module, pybind11::class_<Master> &master);

} // namespace mtpy
