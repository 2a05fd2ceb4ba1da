// JobRun.cpp: a bus job run from Python: the lock and the GIL around it,
// the progress hook, the VCD file and the error raised at its end.
#include "python/JobRun.h"

#include <chrono>

#include "decode/Vcd.h"
#include "decode/Waveform.h"
#include "python/DeviceLock.h"
#include "rules/FrameFileSave.h"

namespace py = pybind11;

namespace mtpy {

JobRun::JobRun(const char *job, const py::object &vcd) : m_job(job)
{
    if (vcd.is_none())
        return;
    // os.fsencode takes str, bytes and os.PathLike, and keeps the bytes of
    // a name that is not UTF-8.
    m_vcdPath = py::module_::import("os").attr("fsencode")(vcd).cast<std::string>();
    if (m_vcdPath.empty())
        throw py::value_error(std::string(job) + ": vcd is an empty path");
}

ops::Failure JobRun::Run(const Master &master, const std::function<ops::Failure(const ops::BusMaster &)> &job)
{
    ops::Failure error;
    // Ctrl+C stops the job at the next frame, or within ops::kStopPoll while
    // it waits on the bus. Only the main thread sees signals, and the check
    // takes the GIL, which other threads may hold for a switch interval: so
    // it is made on the main thread only, and at most once a kStopPoll.
    const bool mainThread =
        PyThread_get_thread_ident() == py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    auto lastAsked = std::chrono::steady_clock::now();
    const std::function<bool()> stopAsked = [this, &lastAsked] {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAsked < ops::kStopPoll)
            return false;
        lastAsked = now;
        const py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() == 0)
            return false;
        m_stop = py::error_already_set();
        return true;
    };
    const DeviceCall call;
    ops::BusMaster bus{master.Ref(), m_vcdPath.empty() ? nullptr : &m_trace};
    if (mainThread)
        bus.stopAsked = &stopAsked;
    try {
        error = job(bus);
    } catch (const Stopped &) {
        // m_stop holds why; Finish raises it.
    }
    return error;
}

ops::Progress JobRun::ProgressHook(const py::object &callback)
{
    m_callback = callback;
    return [this](std::uint32_t done, std::uint32_t total) {
        const py::gil_scoped_acquire gil;
        try {
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            if (!m_callback.is_none())
                m_callback(done, total);
        } catch (py::error_already_set &error) {
            m_stop = std::move(error);
            throw Stopped{};
        }
    };
}

std::string JobRun::SaveVcd() const
{
    if (m_vcdPath.empty())
        return {};
    const decode::Waveform wave = decode::WaveformOf(m_trace.sent, m_trace.received, m_trace.clockHz);
    const FrameFileSave saved = SaveTextFile(m_vcdPath, decode::VcdText(wave));
    return saved.ok ? std::string()
                    : "the VCD file was not written: " + SaveFailureText(m_vcdPath, saved) + "; " +
                          WhatTheSaveLeft(saved, "waveform");
}

void JobRun::RaiseStop()
{
    if (m_stop)
        throw *m_stop;
}

void JobRun::Finish(const ops::Failure &error)
{
    const std::string vcdError = SaveVcd();
    RaiseStop();
    if (error) {
        try {
            ThrowJobError(m_job, error);
        } catch (DeviceFailure &failure) {
            if (!vcdError.empty())
                failure.detail += "; " + vcdError;
            throw;
        } catch (BusFailure &failure) {
            if (!vcdError.empty())
                failure.text += "; " + vcdError;
            throw;
        }
    }
    if (!vcdError.empty()) {
        PyErr_SetString(PyExc_OSError, (std::string(m_job) + ": " + vcdError).c_str());
        throw py::error_already_set();
    }
}

void JobRun::Finish(BusFailure failure)
{
    const std::string vcdError = SaveVcd();
    RaiseStop();
    if (!vcdError.empty())
        failure.text += "; " + vcdError;
    throw failure;
}

} // namespace mtpy
