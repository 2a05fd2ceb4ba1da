// Module.cpp: the extension module mastertest._mastertest, which the
// package mastertest (mastertest/__init__.py) presents.
#include <pybind11/pybind11.h>

#include "devices/Dalvo.h"
#include "python/Bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(_mastertest, module)
{
    module.doc() = "The device calls behind the package mastertest; use the package.";
    // The classes and signatures are named as the package shows them
    // (mastertest.Bench, not mastertest._mastertest.Bench).
    const py::object name = module.attr("__name__");
    module.attr("__name__") = "mastertest";
    mtpy::BindDeviceError(module);
    mtpy::BindBenches(module);
    mtpy::BindFrames(module);
    module.attr("__name__") = name;

    module.attr("FRAME_WORDS") = static_cast<int>(DALVO_FRAME_WORDS);
    module.attr("FIFO_READ_WORDS") = static_cast<int>(DALVO_FIFO_READ_WORDS);
    module.attr("FIFO_EMPTY_WORD") = DALVO_FIFO_EMPTY_WORD;
    module.attr("CTRL_LOOPBACK") = DALVO_CTRL_LOOPBACK;
    module.attr("CTRL_HOLD") = DALVO_CTRL_HOLD;
}
