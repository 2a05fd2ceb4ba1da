# cards.sh: the guest's cards, shared by the host's boot and the guest's
# checks. Card N is two ivshmem-plain functions on the guest's bus 0: the
# one at slot card_slot N 2 is the card (its BAR2 the masters, 8 KiB), the
# one at card_slot N 0 lends its BAR2 (4 KiB) as the card's BAR0.
VM_CARDS=(1 2 3)

# card_slot N BAR: the guest slot (hexadecimal, 0x..) of card N's function
# for BAR 0 or 2.
card_slot() { printf '0x%02x' $((0x10 + 2 * ($1 - 1) + ($2 == 2 ? 1 : 0))); }
