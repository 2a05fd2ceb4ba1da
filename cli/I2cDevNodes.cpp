// I2cDevNodes.cpp: bus numbers looked up in sysfs and /dev, and the node's
// owner and mode.
#include "cli/I2cDevNodes.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace cli {

namespace {

bool Exists(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

bool I2cBusNumberTaken(const std::string &root, std::uint32_t number)
{
    const std::string name = "i2c-" + std::to_string(number);
    for (const char *folder : {"/sys/class/i2c-adapter/", "/sys/bus/i2c/devices/", "/sys/class/i2c-dev/",
                               "/sys/class/cuse/", "/dev/"})
        if (Exists(root + folder + name))
            return true;
    return Exists(root + "/dev/i2c/" + std::to_string(number));
}

std::optional<std::uint32_t> FirstFreeI2cBus(const std::string &root, std::uint32_t count)
{
    std::uint32_t run = 0;
    for (std::uint32_t number = 0; number <= kMaxI2cBusNumber; ++number) {
        run = I2cBusNumberTaken(root, number) ? 0 : run + 1;
        if (run == count)
            return number + 1 - count;
    }
    return std::nullopt;
}

std::string GiveNodeRights(const std::string &root, const std::string &name, const char *group, std::string &said)
{
    const std::string path = root + "/dev/" + name;
    // Opened without following a link and without reading it, so that the
    // rights go to the node checked, whatever the path names meanwhile.
    const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    struct stat info {};
    std::string error;
    if (fstat(fd, &info) != 0) {
        error = path + ": " + std::strerror(errno);
    } else if (!S_ISCHR(info.st_mode)) {
        error = path + " is not a character device";
    } else {
        std::ifstream devFile(root + "/sys/class/cuse/" + name + "/dev");
        unsigned major = 0;
        unsigned minor = 0;
        char colon = 0;
        if (devFile >> major >> colon >> minor && (major != ::major(info.st_rdev) || minor != ::minor(info.st_rdev)))
            error = path + " is another device than the one served (" + std::to_string(major) + ":" +
                    std::to_string(minor) + ")";
    }
    if (error.empty()) {
        const struct group *entry = getgrnam(group);
        const gid_t gid = entry != nullptr ? entry->gr_gid : 0;
        const mode_t mode = entry != nullptr ? 0660 : 0600;
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
        // A node opened with O_PATH takes chown and chmod through its
        // /proc/self/fd link.
        if (fchownat(fd, "", 0, gid, AT_EMPTY_PATH) != 0)
            error = path + ": cannot give it to group " + group + ": " + std::strerror(errno);
        else if (chmod(procPath.c_str(), mode) != 0)
            error = path + ": cannot set its mode: " + std::strerror(errno);
        else
            said = entry != nullptr ? path + ": mode 0660, group " + group
                                    : path + ": mode 0600, root only: there is no group " + group +
                                          " (the package makes it; groupadd --system " + group + ")";
    }
    close(fd);
    return error;
}

} // namespace cli
