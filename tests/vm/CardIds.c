/* CardIds.c: a preload for the guest's checks. The guest's cards are
 * ivshmem functions, whose configuration space names Red Hat's IDs and their
 * own BAR0; MASTERTEST_VM_CARD_CONFIGS lists the card functions as
 * "PATH=BAR0" entries separated by blanks (a config file's real path, and
 * the start of the BAR lent as the card's BAR0, in hex). Every read of such
 * a config file answers the IDs of a PLX 9030 in bytes 0-3 and that BAR0 in
 * bytes 0x10-0x13. Everything else, errors included, is the kernel's own
 * answer, so a card that goes away is seen as the kernel says. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static const unsigned char kPlx9030Ids[4] = {0xB5, 0x10, 0x30, 0x90};

struct Known {
    dev_t dev;
    ino_t ino;
    int card;
    unsigned char bar0[4];
};
static struct Known known[4096];
static int knownCount;

/* The entry of fd when it is one of the listed config files, else NULL;
 * the list is read once per file. */
static const struct Known *CardConfig(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return NULL;
    for (int i = 0; i < knownCount; ++i)
        if (known[i].dev == info.st_dev && known[i].ino == info.st_ino)
            return known[i].card ? &known[i] : NULL;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    struct Known entry = {info.st_dev, info.st_ino, 0, {0}};
    const char *list = getenv("MASTERTEST_VM_CARD_CONFIGS");
    if (length > 0 && list != NULL) {
        path[length] = '\0';
        const size_t size = strlen(path);
        for (const char *item = list; *item != '\0';) {
            const char *end = strchr(item, ' ');
            const char *equals = strchr(item, '=');
            const size_t itemSize = end != NULL ? (size_t)(end - item) : strlen(item);
            if (equals != NULL && (size_t)(equals - item) == size && equals < item + itemSize &&
                strncmp(item, path, size) == 0) {
                const unsigned long bar0 = strtoul(equals + 1, NULL, 16);
                entry.card = 1;
                for (int i = 0; i < 4; ++i)
                    entry.bar0[i] = (unsigned char)(bar0 >> (8 * i));
            }
            item += itemSize + (end != NULL);
        }
    }
    static struct Known uncached;
    struct Known *kept = knownCount < (int)(sizeof known / sizeof known[0]) ? &known[knownCount++] : &uncached;
    *kept = entry;
    return kept->card ? kept : NULL;
}

static void PatchIds(int fd, void *buffer, ssize_t got, off_t offset)
{
    if (got <= 0 || offset >= 0x14 || offset + got <= 0)
        return;
    const struct Known *card = CardConfig(fd);
    if (card == NULL)
        return;
    for (off_t at = offset; at < offset + got && at < 0x14; ++at) {
        if (at < 4)
            ((unsigned char *)buffer)[at - offset] = kPlx9030Ids[at];
        else if (at >= 0x10)
            ((unsigned char *)buffer)[at - offset] = card->bar0[at - 0x10];
    }
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    static ssize_t (*real)(int, void *, size_t, off_t);
    if (real == NULL)
        real = (ssize_t (*)(int, void *, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    const ssize_t got = real(fd, buffer, count, offset);
    PatchIds(fd, buffer, got, offset);
    return got;
}

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    return pread(fd, buffer, count, offset);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static ssize_t (*real)(int, void *, size_t);
    if (real == NULL)
        real = (ssize_t (*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    const ssize_t got = real(fd, buffer, count);
    if (offset >= 0)
        PatchIds(fd, buffer, got, offset);
    return got;
}

/* The fortified forms a build with _FORTIFY_SOURCE calls. */
ssize_t __pread_chk(int fd, void *buffer, size_t count, off_t offset, size_t size)
{
    if (count > size)
        abort();
    return pread(fd, buffer, count, offset);
}

ssize_t __pread64_chk(int fd, void *buffer, size_t count, off_t offset, size_t size)
{
    return __pread_chk(fd, buffer, count, offset, size);
}

ssize_t __read_chk(int fd, void *buffer, size_t count, size_t size)
{
    if (count > size)
        abort();
    return read(fd, buffer, count);
}
