// CardSelection.cpp: the card and master a command works on, and the
// refusals' texts.
#include "ops/CardSelection.h"

#include "ops/Failure.h"

namespace ops {

namespace {

std::string Position(const BoardRecord &record) { return CardPositionText(record.busNumber, record.slotNumber); }

Selection Refused(SelectionRefusal::Kind kind, std::uint32_t card, std::string subject, std::string text,
                  PlxStatus status = PLX_STATUS_OK)
{
    Selection refused;
    refused.refusal = SelectionRefusal{kind, std::move(subject), std::move(text), status};
    refused.card = card;
    return refused;
}

Selection Chosen(std::uint32_t card, MasterRef master = {})
{
    Selection chosen;
    chosen.card = card;
    chosen.master = master;
    return chosen;
}

} // namespace

std::string SelectionRefusal::Said(std::string_view operand) const
{
    if (subject.empty())
        return text;
    return std::string(operand) + (operand.empty() ? "" : " ") + subject + ": " + text;
}

Selection ChooseCard(const CardSet &cards, const std::optional<CardPosition> &position)
{
    using Kind = SelectionRefusal::Kind;
    if (!position) {
        if (cards.Count() == 0)
            return Refused(Kind::NoCardFound, 0, {}, "no PLX 9030 card found");
        return Chosen(cards.Count() - 1); // the last found, as the console selects
    }
    const std::int32_t index = cards.Find(position->bus, position->slot);
    if (index < 0) {
        std::string found;
        for (std::uint32_t i = 0; i < cards.Count(); ++i)
            found += (found.empty() ? "" : ", ") + Position(cards.Record(i));
        return Refused(Kind::NoCardThere, 0, CardPositionText(position->bus, position->slot),
                       "no card there (found: " + (found.empty() ? "none" : found) + ")");
    }
    return Chosen(std::uint32_t(index));
}

Selection ChooseMaster(CardSet &cards, std::uint32_t card, std::int64_t number, const OpenCard &open)
{
    using Kind = SelectionRefusal::Kind;
    const BoardRecord &record = cards.Record(card);
    const int masters = CardMasters(record);
    if (number < 1 || number > masters)
        return Refused(Kind::MasterNumber, card, std::to_string(number),
                       "a card has masters 1 to " + std::to_string(masters));
    const std::string position = Position(record);
    if (!CardSet::OpenTried(card))
        return Refused(Kind::NotOpened, card, {},
                       "card " + position + " is not open: only the first " + std::to_string(kMaxOpenBoards) +
                           " cards found are opened",
                       PLX_STATUS_INVALID_HANDLE);
    if (open && !cards.Tried(card))
        open(card);
    const std::optional<MasterRef> master = cards.Master(std::int32_t(card), number);
    if (!master) {
        const PlxStatus status = cards.OpenStatus(card);
        return Refused(Kind::OpenFailed, card, {}, "card " + position + " is not open: " + StatusCodeText(status),
                       status);
    }
    return Chosen(card, *master);
}

Selection SelectMaster(CardSet &cards, const std::optional<CardPosition> &position, std::int64_t number,
                       const OpenCard &open)
{
    const Selection chosen = ChooseCard(cards, position);
    return chosen.refusal ? chosen : ChooseMaster(cards, chosen.card, number, open);
}

} // namespace ops
