// JtagProtocols.h: the two protocols jtag-server speaks, remote_bitbang and
// XVC, behind the one face its socket loop drives: bytes in, replies out,
// what waits for the stream to pause, and how a client's session ended.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "ops/BusRun.h"

namespace cli {

class JtagProtocol {
public:
    enum class Outcome {
        Go,      // every byte taken
        Quit,    // the client said it is done
        Dropped, // a request refused or the bus failed: Error() says which
    };

    virtual ~JtagProtocol() = default;
    // "remote_bitbang", "XVC".
    virtual const char *Name() const = 0;
    // A new client.
    virtual void Restart() = 0;
    // Takes the client's bytes; the replies due so far are appended.
    virtual Outcome Feed(std::string_view bytes, std::string &replies) = 0;
    // Work that waits for the stream to pause, and how long after the last
    // byte it waits for more first (`sinceFlush`: bytes since it last ran).
    virtual bool Pending() const { return false; }
    virtual std::chrono::nanoseconds Grace(std::size_t /*sinceFlush*/) const { return {}; }
    // Runs that work; false when the bus failed.
    virtual bool Flush(std::string & /*replies*/) { return true; }
    // A request is partly received: "" or what it still lacks.
    virtual std::string Unfinished() const { return {}; }
    // A note for the operator once per server, or "" (remote_bitbang's SRST).
    virtual std::string TakeNote() { return {}; }
    virtual std::string Error() const = 0;
    // What the client did, for the line when it goes: "15 flushes, 15 frames, ...".
    virtual std::string CountsText() const = 0;
};

std::unique_ptr<JtagProtocol> MakeBitbangProtocol(const ops::BusMaster &master);
std::unique_ptr<JtagProtocol> MakeXvcProtocol(const ops::BusMaster &master);

} // namespace cli
