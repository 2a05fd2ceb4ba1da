// RegisterWindow.h: how the PCI library reaches a card's registers: 32-bit
// accesses at a byte offset of one of its BARs. The simulated card answers
// with its register model, a real card through its mapped sysfs resource
// files; libDalvo.so drives the masters through this window only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "devices/PlxApi.h"

namespace bench {

// What every refused read gives, window or call: all ones in each word it
// was given, as a PCI read that nothing answers (RegisterWindow.cpp).
void FillRefusedRead(std::span<std::uint32_t> words);

class RegisterWindow {
public:
    virtual ~RegisterWindow() = default;
    // Bytes of BAR `bar` that can be reached; 0 when the card has no such
    // BAR or it could not be mapped.
    virtual std::uint32_t BarSize(std::uint32_t bar) const = 0;
    // The caller has checked that the access lies inside BarSize(bar) and
    // that `offset` is a multiple of 4.
    virtual PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) = 0;
    virtual PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) = 0;
    // One offset accessed words.size() times, in order (a FIFO port).
    virtual PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) = 0;
    virtual PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) = 0;
    // Runs what a coming WritePort32 of `words` would run, short of the
    // card, so that its code and data are in the caches when it comes:
    // nothing the card or a later access sees may change. Nothing to do on
    // a card whose stores cost its bus, not the processor.
    virtual void WarmPort32(std::uint32_t /*bar*/, std::uint32_t /*offset*/, std::span<const std::uint32_t> /*words*/) {}
    // Whether the card may still be driven, as the platform's files tell it
    // (a real card's mapping stays when the card goes, and no access
    // faults): PLX_STATUS_OK; PLX_STATUS_CARD_GONE when the card has left;
    // PLX_STATUS_IN_USE when a kernel driver has been bound to it since. The
    // reason, one short sentence, goes to `why`. A look at files, never at
    // the card's registers; the card calls it at most every few ms
    // (Card::CheckPresence).
    virtual PlxStatus Presence(std::string & /*why*/) { return PLX_STATUS_OK; }
};

} // namespace bench
