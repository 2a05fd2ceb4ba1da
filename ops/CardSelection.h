// CardSelection.h: choosing the card and the master a command works on,
// and why one cannot be had, in the words every face prints: the tool for
// -s and -m, the Python module for Bench.card and Card.master.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devices/PlxApi.h"
#include "ops/Cards.h"
#include "rules/CardPosition.h"

namespace ops {

struct SelectionRefusal {
    enum class Kind {
        NoCardThere,  // no card at the position asked for
        NoCardFound,  // no position asked for, and the scan found no card
        MasterNumber, // not a master of the card's profile
        NotOpened,    // the card is beyond those opened
        OpenFailed,   // the card's open failed
    };
    Kind kind;
    // What was asked for, when the refusal names it: the position
    // ("01:03.0") or the master number ("5"); empty otherwise.
    std::string subject;
    // "no card there (found: 00:0a.0)", "a card has masters 1 to 4",
    // "card 02:1f.0 is not open: only the first 4 cards found are opened".
    std::string text;
    // The open's status for NotOpened (PLX_STATUS_INVALID_HANDLE) and
    // OpenFailed.
    PlxStatus status = PLX_STATUS_OK;

    // The refusal as a face prints it, the subject after the operand its
    // user wrote ("-m" gives "-m 5: a card has masters 1 to 4", "" gives
    // "01:03.0: no card there ..."); a refusal without a subject is its text.
    std::string Said(std::string_view operand) const;
};

// A card, or a card and one of its masters, or why not.
struct Selection {
    std::optional<SelectionRefusal> refusal;
    std::uint32_t card = 0; // index in the set, where no refusal or a refusal of the card's master
    MasterRef master;       // where no refusal, from SelectMaster or ChooseMaster
};

// The card at `position`, or without one the last found (as the console
// selects): NoCardThere, NoCardFound.
Selection ChooseCard(const CardSet &cards, const std::optional<CardPosition> &position);
// Opens card `card` of the set as the face opens its cards (the tool waits
// for a card another process holds; Python opens it on its own bench).
using OpenCard = std::function<void(std::uint32_t card)>;

// Master `number` of card `card` (an index of the set): MasterNumber for a
// number its profile does not have, then NotOpened or OpenFailed. With
// `open`, a card whose open was never tried is opened first, so the card a
// face works on is opened at its first use; a card or master refused before
// that is never opened.
Selection ChooseMaster(CardSet &cards, std::uint32_t card, std::int64_t number, const OpenCard &open = {});
// ChooseCard, then ChooseMaster.
Selection SelectMaster(CardSet &cards, const std::optional<CardPosition> &position, std::int64_t number,
                       const OpenCard &open = {});

} // namespace ops
