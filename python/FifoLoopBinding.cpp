// FifoLoopBinding.cpp: the FIFO write loop's hooks for a Python run: the steady
// settings of ops::SteadyLoop, the stop check in Python.
#include "python/FifoLoopBinding.h"

#include <optional>
#include <string>

#include "python/DeviceError.h"
#include "python/DeviceLock.h"

namespace py = pybind11;

namespace mtpy {

namespace {

class PythonLoop final : public ops::SteadyLoop {
public:
    PythonLoop(const ops::MasterRef &target, const LoopSettings &settings)
        : SteadyLoop(target, {settings.words.data(), static_cast<std::int64_t>(settings.words.size())},
                     settings.loops, settings.msPerLoop, settings.resetEachLoop),
          m_stop(settings.stop)
    {
    }

    void ShowLoop(std::uint32_t loop) override { m_loop = loop; }

    // Runs with the GIL released and the device lock held: takes the GIL
    // for Python's signal check (Ctrl+C) and the callback.
    bool StopRequested() override
    {
        const py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
            m_error.emplace();
            return true;
        }
        if (m_stop.is_none())
            return false;
        try {
            const py::object answer = m_stop(m_loop);
            const int stop = PyObject_IsTrue(answer.ptr());
            if (stop < 0)
                throw py::error_already_set();
            return stop != 0;
        } catch (py::error_already_set &error) {
            m_error = std::move(error);
            return true;
        }
    }

    // What stopped the run from Python, raised once the loop has ended.
    const std::optional<py::error_already_set> &Error() const { return m_error; }

private:
    py::object m_stop;
    std::uint32_t m_loop = 0;
    std::optional<py::error_already_set> m_error;
};

} // namespace

ops::LoopCounts RunWriteLoop(const Master &master, const LoopSettings &settings)
{
    ops::MasterRef target;
    {
        const DeviceCall call;
        target = master.Ref();
    }
    PythonLoop loop(target, settings);
    ops::LoopCounts counts;
    {
        const DeviceCall call;
        std::uint32_t loopIndex = 0;
        counts = ops::RunFifoLoop(loop, loopIndex);
    }
    if (loop.Error())
        throw *loop.Error();
    if (counts.failedCalls > 0)
        throw DeviceFailure{counts.firstFailedCall, counts.firstFailure,
                            std::to_string(counts.failedCalls) + " failed call(s) in " +
                                std::to_string(counts.completed) + " loop(s)",
                            py::cast(counts)};
    return counts;
}

} // namespace mtpy
