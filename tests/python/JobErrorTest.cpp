// JobErrorTest.cpp: the exception a failed job raises in Python follows the
// failure's call and status, never its wording: a refused call worded in
// other words is still a DeviceError with its status, and a bus failure
// worded like a refused call is still a BusError; a failure is made without
// touching a Python object, as it is under the device lock with the GIL
// released. The module's own objects run in an embedded interpreter, a
// job's end (JobRun::Finish) called from Python as a method of the module
// does.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <cstdio>
#include <optional>
#include <string>

#include "ops/Failure.h"
#include "platform/card/Status.h"
#include "python/Bindings.h"
#include "python/DeviceError.h"
#include "python/JobRun.h"

namespace py = pybind11;

namespace {

// One interpreter for the process, with a module "mastertest" holding the
// exception types and `finish`, which ends a job "i2c_scan" on a failure.
class Interpreter : public testing::Environment {
public:
    void SetUp() override
    {
        m_interpreter.emplace();
        py::module_ module = py::reinterpret_steal<py::module_>(PyModule_New("mastertest"));
        mtpy::BindDeviceError(module);
        module.def("finish", [](const std::string &call, int status, const std::string &text) {
            mtpy::JobRun run("i2c_scan", py::none());
            run.Finish(ops::Failure{call, PlxStatus(status), text});
        });
        module.def("refuse", [] { throw mtpy::DeviceFailure{"VizuvaduridStatusRead", PLX_STATUS_CARD_GONE, {}}; });
        py::module_::import("sys").attr("modules")["mastertest"] = module;
    }
    void TearDown() override { m_interpreter.reset(); }

private:
    std::optional<py::scoped_interpreter> m_interpreter;
};

const testing::Environment *const kInterpreter = testing::AddGlobalTestEnvironment(new Interpreter);

// What `finish` raised for the failure: its class's name and attributes.
struct Raised {
    std::string type;
    std::string message;
    py::object call, status, name;
};

Raised Finish(const ops::Failure &failure)
{
    const py::module_ module = py::module_::import("mastertest");
    try {
        module.attr("finish")(failure.call, int(failure.status), failure.text);
    } catch (py::error_already_set &error) {
        const py::object value = error.value();
        return {py::str(py::type::handle_of(value).attr("__name__")), py::str(value), value.attr("call"),
                value.attr("status"), value.attr("name")};
    }
    return {"nothing raised", {}, py::none(), py::none(), py::none()};
}

std::string Code(PlxStatus status)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", unsigned(status));
    return code;
}

TEST(JobError, ARefusedCallRaisesDeviceErrorFromItsStatusWhateverItsWording)
{
    const struct {
        const char *call;
        PlxStatus status;
        const char *text;
    } cases[] = {
        {"VizuvaduridStatusRead", PLX_STATUS_CARD_GONE, "VizuvaduridStatusRead answered the card no longer answers"},
        {"VizuvaduridStatusRead", PLX_STATUS_CARD_GONE, "the status read came back refused, worded anew"},
        {"VizuvaduridReceiverFIFORead", PLX_STATUS_IO_ERROR, "TRST: something else entirely"},
        {"VizuvaduridBusClock", PLX_STATUS_NOT_INITIALISED, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Raised raised = Finish({c.call, c.status, c.text});
        EXPECT_EQ(raised.type, "DeviceError");
        EXPECT_EQ(raised.call.cast<std::string>(), c.call);
        EXPECT_EQ(raised.status.cast<int>(), int(c.status));
        EXPECT_EQ(raised.name.cast<std::string>(), bench::StatusName(c.status));
        // The message is the call's and its status's, as a device call's.
        EXPECT_EQ(raised.message, std::string(c.call) + ": " + Code(c.status) + " " +
                                      std::string(bench::StatusName(c.status)) + " (" + bench::StatusText(c.status) +
                                      "): during i2c_scan");
    }
}

TEST(JobError, ABusFailureRaisesBusErrorEvenWhenWordedLikeARefusedCall)
{
    const std::string worded =
        std::string("VizuvaduridStatusRead answered ") + bench::StatusText(PLX_STATUS_CARD_GONE);
    for (const std::string &text : {worded, std::string("the bus stopped before the job's replies came back")}) {
        SCOPED_TRACE(text);
        const Raised raised = Finish(ops::BusFailure(text));
        EXPECT_EQ(raised.type, "BusError");
        EXPECT_EQ(raised.message, "i2c_scan: " + text);
        EXPECT_EQ(raised.call.cast<std::string>(), "i2c_scan");
        EXPECT_TRUE(raised.status.is_none());
        EXPECT_TRUE(raised.name.is_none());
    }
}

TEST(JobError, AJobThatDidNotFailRaisesNothing)
{
    EXPECT_EQ(Finish({}).type, "nothing raised");
}

// A device call's failure is thrown where the GIL is released (DeviceCall):
// making it changes no reference count, not even None's, and the error is
// given its None once raised, with the GIL held.
TEST(JobError, AFailureIsMadeWithoutTouchingAPythonObject)
{
    const Py_ssize_t before = Py_REFCNT(Py_None);
    {
        const mtpy::DeviceFailure device{"VizuvaduridStatusRead", PLX_STATUS_CARD_GONE, {}};
        const mtpy::BusFailure bus{"i2c_scan", "the bus stalled"};
        EXPECT_EQ(Py_REFCNT(Py_None), before);
    }
    try {
        py::module_::import("mastertest").attr("refuse")();
        ADD_FAILURE() << "nothing raised";
    } catch (py::error_already_set &error) {
        EXPECT_TRUE(error.value().attr("result").is_none());
        EXPECT_EQ(error.value().attr("name").cast<std::string>(), "CARD_GONE");
    }
}

} // namespace
