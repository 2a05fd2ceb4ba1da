// ProbeCommand.cpp: mastertest-cli probe: the bring-up checklist of the
// card -s names (any position, scanned or not) or of the one the other
// commands use.
#include "cli/ChecklistOutput.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "ops/Probe.h"

namespace cli {

int Session::Probe(const Command &command, std::string_view where)
{
    CardPosition card;
    if (command.card) {
        card = *command.card;
    } else if (const int index = SelectedIndex(command); index >= 0) {
        const ops::BoardRecord &record = m_cards.Record(std::uint32_t(index));
        card = {record.busNumber, record.slotNumber};
    } else {
        PrintError(where, "no PLX 9030 card found: give the card to probe with -s (lspci -nn -d 10b5:9030 shows it)");
        return kExitDevice;
    }
    return PrintChecklist(command, CardPositionText(card.bus, card.slot), ops::ProbeCard(card.bus, card.slot));
}

} // namespace cli
