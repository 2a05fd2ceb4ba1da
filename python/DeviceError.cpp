// DeviceError.cpp: the exception types DeviceError, BusError and NackError,
// their attributes and their messages ("VizuvaduridEmitterFIFOWrite: 0x206
// INVALID_ARG (an argument out of its range)", "i2c_scan: the bus stopped
// ...").
#include "python/DeviceError.h"

#include <cstdio>
#include <functional>

#include "platform/card/Status.h"
#include "python/Bindings.h"

namespace py = pybind11;

namespace mtpy {

namespace {

// The exception types, made once at import and kept for the process.
PyObject *g_deviceError = nullptr;
// Stays null until BindDeviceError has run. NewType keeps the reference that creation returned
// here, so the type outlives even a module that deletes its own attribute.
PyObject *g_busError = nullptr;
PyObject *g_nackError = nullptr;

// Joins call, code, name and text, then the detail if there is one. With the detail "during
// i2c_transfer", a 0x206 refusal ends "INVALID_ARG (an argument out of its range): during
// i2c_transfer".
std::string Message(const DeviceFailure &failure)
{
    // "0x" and the eight digits of a 32-bit value need 11 bytes with the terminator, so 16 leave
    // room, and snprintf would cut a longer text rather than overrun.
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", unsigned(failure.status));
    std::string text = failure.call + ": " + code + " " + std::string(bench::StatusName(failure.status)) + " (" +
                       bench::StatusText(failure.status) + ")";
    if (!failure.detail.empty())
        text += ": " + failure.detail;
    return text;
}

// A base must exist before its subclass is made, since it is passed in as a live type object. A
// failed creation leaves the Python error set, and error_already_set carries it out of the import.
PyObject *NewType(const char *name, const char *doc, PyObject *base, py::module_ &module)
{
    PyObject *type = PyErr_NewExceptionWithDoc(name, doc, base, nullptr);
    if (type == nullptr)
        throw py::error_already_set();
    // Python wants the dotted name for the type, the module the bare one: the 11 characters of
    // "mastertest." are skipped, so "mastertest.BusError" is added as "BusError". add_object takes
    // a reference of its own.
    module.add_object(std::string(name).substr(sizeof "mastertest." - 1).c_str(), py::handle(type));
    return type;
}

// Makes the exception instance first, lets `fill` set its attributes, and only then sets it as the
// pending Python error, so a handler never sees it half filled.
void Raise(PyObject *type, const std::string &message, const std::function<void(py::object &)> &fill)
{
    // The type is borrowed, leaving the global's reference untouched. The message is the sole
    // constructor argument and so becomes str(error).
    py::object error = py::reinterpret_borrow<py::object>(type)(message);
    fill(error);
    PyErr_SetObject(type, error.ptr());
}

} // namespace

void Check(const char *call, PlxStatus status)
{
    if (status != PLX_STATUS_OK)
        throw DeviceFailure{call, status, {}};
}

void ThrowJobError(const char *job, const ops::Failure &failure)
{
    if (failure.Refused())
        throw DeviceFailure{failure.call, failure.status, std::string("during ") + job};
    throw BusFailure{job, failure.text};
}

void BindDeviceError(py::module_ &module)
{
    g_deviceError = NewType("mastertest.DeviceError",
                            "A device call failed, or a bus job did.\n\n"
                            "Attributes:\n"
                            "    call:   the device library's function, e.g. 'VizuvaduridEmitterFIFOWrite'\n"
                            "            (for a BusError, the job: 'i2c_transfer')\n"
                            "    status: its status code, e.g. 0x206; None for a BusError\n"
                            "    name:   the status's name, e.g. 'INVALID_ARG'; None for a BusError\n"
                            "    text:   what the status means, e.g. 'an argument out of its range', or\n"
                            "            what went wrong on the bus\n"
                            "    result: for a run (Master.write_loop), what it did: a LoopResult; for a\n"
                            "            transfer, the read messages' bytes before the failure; else None",
                            PyExc_Exception, module);
    g_busError = NewType("mastertest.BusError",
                         "A bus job failed on the bus, its device calls all answered OK: the bus\n"
                         "stalled (HOLD set, a card that stopped), the master dropped a frame, the\n"
                         "receiver FIFO held words from earlier or overflowed, or a byte was not\n"
                         "acknowledged (NackError). .call is the job, .text what happened;\n"
                         ".status and .name are None.",
                         g_deviceError, module);
    g_nackError = NewType("mastertest.NackError",
                          "An I2C byte of a transfer was not acknowledged: the transfer ended there\n"
                          "with STOP.\n\n"
                          "Attributes (besides BusError's):\n"
                          "    message: which message, 1 on\n"
                          "    byte:    which byte of it: 0 the address byte, 1 on the data bytes\n"
                          "    address: the message's 7-bit address",
                          g_busError, module);

    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const DeviceFailure &failure) {
            Raise(g_deviceError, Message(failure), [&failure](py::object &error) {
                error.attr("call") = failure.call;
                error.attr("status") = failure.status;
                error.attr("name") = std::string(bench::StatusName(failure.status));
                error.attr("text") = bench::StatusText(failure.status);
                error.attr("result") = failure.result ? failure.result : py::none();
            });
        } catch (const BusFailure &failure) {
            Raise(failure.nackMessage != 0 ? g_nackError : g_busError, failure.job + ": " + failure.text,
                  [&failure](py::object &error) {
                      error.attr("call") = failure.job;
                      error.attr("status") = py::none();
                      error.attr("name") = py::none();
                      error.attr("text") = failure.text;
                      error.attr("result") = failure.result ? failure.result : py::none();
                      if (failure.nackMessage != 0) {
                          error.attr("message") = failure.nackMessage;
                          error.attr("byte") = failure.nackByte;
                          error.attr("address") = failure.nackAddress;
                      }
                  });
        }
    });
}

} // namespace mtpy
