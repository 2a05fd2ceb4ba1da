// JobRun.h: how the module runs a bus job of ops/ on a master: the device
// lock held and the GIL released while it runs, the bus trace kept when a
// VCD file is asked for and written once the job has ended, a Python
// progress callback and Ctrl+C between the steps of a long job.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>

#include "ops/BusRun.h"
#include "ops/Eeprom.h"
#include "python/Benches.h"
#include "python/DeviceError.h"

namespace mtpy {

class JobRun {
public:
    // `job` names the job in errors ("i2c_scan"); `vcd` is None or the
    // path (str or os.PathLike) of the VCD file to write.
    JobRun(const char *job, const pybind11::object &vcd);

    // Runs `job` on the master, with the device lock held and the GIL
    // released; gives what made it fail (none when it ran).
    ops::Failure Run(const Master &master, const std::function<ops::Failure(const ops::BusMaster &)> &job);

    // A progress hook for ops' EEPROM jobs, called while Run runs: checks
    // for Ctrl+C and calls `callback` (None, or called with the bytes done
    // and the whole). A KeyboardInterrupt or an exception of the callback
    // stops the job at that step, between two runs of frames, so the FIFOs
    // hold nothing of it; Finish raises it.
    ops::Progress ProgressHook(const pybind11::object &callback);

    // Ends the job, with the GIL held: writes the VCD file when asked (a
    // failed job's too: it shows where it failed), then raises what
    // stopped the job, or the job's `error` (DeviceError, BusError), or
    // OSError when only the VCD file could not be written.
    void Finish(const ops::Failure &error);
    // The same for a job that failed as `failure` says (a NACK).
    [[noreturn]] void Finish(BusFailure failure);

private:
    // Thrown through ops by the progress hook, caught by Run.
    struct Stopped {};

    // The VCD file written when asked: "" or why not.
    std::string SaveVcd() const;
    // Raises what stopped the job, when something did.
    void RaiseStop();

    const char *m_job;
    std::string m_vcdPath;
    ops::BusTrace m_trace;
    pybind11::object m_callback;
    std::optional<pybind11::error_already_set> m_stop;
};

} // namespace mtpy
