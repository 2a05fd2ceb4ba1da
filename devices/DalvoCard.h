/* DalvoCard.h: the card types the two libraries drive, each one profile:
 * its PCI IDs, its masters, its BARs and where each master's register block
 * sits in them (docs/registers.md). Everything that counts masters, checks
 * IDs or sizes a BAR reads it from here.
 *
 * The constants name the one card type there is, the PLX 9030 card with
 * four masters; DalvoCardProfileOf gives the profile of a card by its IDs.
 * A second card type is a row of DalvoCardProfiles with constants of its
 * own, and DALVO_MAX_MASTERS raised when it has more masters than any
 * other: tables with a place per master are sized by it, a master number is
 * checked against the card's own profile. */
#ifndef MASTERTEST_DEVICES_DALVOCARD_H
#define MASTERTEST_DEVICES_DALVOCARD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The PLX 9030 card. */
enum {
    DALVO_PLX_VENDOR_ID = 0x10B5,
    DALVO_PLX9030_DEVICE_ID = 0x9030,
    DALVO_PLX9030_MASTERS = 4,                /* masters 1 to 4 */
    DALVO_PLX9030_BRIDGE_BAR = 0,             /* the bridge's local configuration registers */
    DALVO_PLX9030_BRIDGE_BAR_SIZE = 0x80,
    DALVO_PLX9030_MASTER_BAR = 2,             /* local address space 0: the masters' blocks */
    DALVO_PLX9030_MASTER_BAR_SIZE = 0x2000,
    DALVO_PLX9030_BLOCK_OFFSET = 0,           /* master 1's block */
    DALVO_PLX9030_BLOCK_STRIDE = 0x800        /* from one master's block to the next */
};

/* The most masters a card of any profile has. */
enum { DALVO_MAX_MASTERS = DALVO_PLX9030_MASTERS };

typedef struct DalvoCardProfile {
    uint16_t vendorId;
    uint16_t deviceId;
    const char *name;       /* "PLX 9030" */
    int32_t masters;        /* masters 1 to `masters` */
    uint32_t bridgeBar;
    uint32_t bridgeBarSize; /* bytes */
    uint32_t masterBar;
    uint32_t masterBarSize; /* bytes: every master's block */
    uint32_t blockOffset;   /* byte offset of master 1's block in masterBar */
    uint32_t blockStride;   /* bytes from one master's block to the next */
} DalvoCardProfile;

/* Every profile; `*count` set to how many. */
static inline const DalvoCardProfile *DalvoCardProfiles(size_t *count)
{
    static const DalvoCardProfile profiles[] = {
        {DALVO_PLX_VENDOR_ID, DALVO_PLX9030_DEVICE_ID, "PLX 9030", DALVO_PLX9030_MASTERS, DALVO_PLX9030_BRIDGE_BAR,
         DALVO_PLX9030_BRIDGE_BAR_SIZE, DALVO_PLX9030_MASTER_BAR, DALVO_PLX9030_MASTER_BAR_SIZE,
         DALVO_PLX9030_BLOCK_OFFSET, DALVO_PLX9030_BLOCK_STRIDE},
    };
    *count = sizeof profiles / sizeof profiles[0];
    return profiles;
}

/* The profile of the card with these IDs, or NULL for a card no profile
 * describes (which neither library drives). */
static inline const DalvoCardProfile *DalvoCardProfileOf(uint32_t vendorId, uint32_t deviceId)
{
    size_t count = 0;
    const DalvoCardProfile *profiles = DalvoCardProfiles(&count);
    for (size_t i = 0; i < count; ++i)
        if (profiles[i].vendorId == vendorId && profiles[i].deviceId == deviceId)
            return &profiles[i];
    return NULL;
}

/* Whether `master` is a master number of a card of `profile`. */
static inline int DalvoCardHasMaster(const DalvoCardProfile *profile, int64_t master)
{
    return profile != NULL && master >= 1 && master <= profile->masters;
}

/* Byte offset of master `master`'s block (1 to profile->masters) in the
 * master BAR. */
static inline uint32_t DalvoCardMasterBlock(const DalvoCardProfile *profile, int32_t master)
{
    return profile->blockOffset + (uint32_t)(master - 1) * profile->blockStride;
}

#ifdef __cplusplus
}
#endif

#endif
