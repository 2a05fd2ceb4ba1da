/* CardIds.c: a preload for the guest's checks. The guest's cards are
 * ivshmem functions, whose configuration space names Red Hat's IDs; for the
 * card functions listed in MASTERTEST_VM_CARD_CONFIGS (their config files'
 * real paths, separated by blanks) every read of the config file answers the
 * IDs of a PLX 9030 in bytes 0-3. Everything else, errors included, is the
 * kernel's own answer, so a card that goes away is seen as the kernel says. */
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
};
static struct Known known[64];
static int knownCount;

/* Whether fd is one of the listed config files; asked once per file. */
static int IsCardConfig(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return 0;
    for (int i = 0; i < knownCount; ++i)
        if (known[i].dev == info.st_dev && known[i].ino == info.st_ino)
            return known[i].card;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    int card = 0;
    const char *list = getenv("MASTERTEST_VM_CARD_CONFIGS");
    if (length > 0 && list != NULL) {
        path[length] = '\0';
        const size_t size = strlen(path);
        for (const char *entry = list; *entry != '\0';) {
            const char *end = strchr(entry, ' ');
            const size_t entrySize = end != NULL ? (size_t)(end - entry) : strlen(entry);
            if (entrySize == size && strncmp(entry, path, size) == 0)
                card = 1;
            entry += entrySize + (end != NULL);
        }
    }
    if (knownCount < (int)(sizeof known / sizeof known[0]))
        known[knownCount++] = (struct Known){info.st_dev, info.st_ino, card};
    return card;
}

static void PatchIds(int fd, void *buffer, ssize_t got, off_t offset)
{
    if (got <= 0 || offset >= 4 || !IsCardConfig(fd))
        return;
    for (off_t at = offset; at < 4 && at < offset + got; ++at)
        ((unsigned char *)buffer)[at - offset] = kPlx9030Ids[at];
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
