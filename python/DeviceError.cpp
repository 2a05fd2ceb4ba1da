// DeviceError.cpp: the DeviceError exception type, its attributes and its
// message ("VizuvaduridEmitterFIFOWrite: 0x206 INVALID_ARG (an argument out
// of its range)").
#include "python/DeviceError.h"

#include <cstdio>

#include "platform/card/Status.h"
#include "python/Bindings.h"

namespace py = pybind11;

namespace mtpy {

namespace {

// The exception type, made once at import and kept for the process.
PyObject *g_deviceError = nullptr;

std::string Message(const DeviceFailure &failure)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", unsigned(failure.status));
    std::string text = failure.call + ": " + code + " " + std::string(bench::StatusName(failure.status)) + " (" +
                       bench::StatusText(failure.status) + ")";
    if (!failure.detail.empty())
        text += ": " + failure.detail;
    return text;
}

} // namespace

void Check(const char *call, PlxStatus status)
{
    if (status != PLX_STATUS_OK)
        throw DeviceFailure{call, status, {}};
}

void BindDeviceError(py::module_ &module)
{
    g_deviceError = PyErr_NewExceptionWithDoc(
        "mastertest.DeviceError",
        "A device call failed.\n\n"
        "Attributes:\n"
        "    call:   the device library's function, e.g. 'VizuvaduridEmitterFIFOWrite'\n"
        "    status: its status code, e.g. 0x206\n"
        "    name:   the status's name, e.g. 'INVALID_ARG'\n"
        "    text:   what the status means, e.g. 'an argument out of its range'\n"
        "    result: for a run (Master.write_loop), what it did: a LoopResult; else None",
        PyExc_Exception, nullptr);
    if (g_deviceError == nullptr)
        throw py::error_already_set();
    module.add_object("DeviceError", py::handle(g_deviceError));

    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const DeviceFailure &failure) {
            py::object error = py::reinterpret_borrow<py::object>(g_deviceError)(Message(failure));
            error.attr("call") = failure.call;
            error.attr("status") = failure.status;
            error.attr("name") = std::string(bench::StatusName(failure.status));
            error.attr("text") = bench::StatusText(failure.status);
            error.attr("result") = failure.result;
            PyErr_SetObject(g_deviceError, error.ptr());
        }
    });
}

} // namespace mtpy
