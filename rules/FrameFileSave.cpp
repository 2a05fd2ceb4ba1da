// FrameFileSave.cpp: the frame file save: a new file beside the target and a
// rename, or a checked write in place where that cannot be.
#include "rules/FrameFileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "rules/HexText.h"

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit for a path

std::string Reason(std::string_view what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at: the path itself when it is
// not a link, or the name the chain ends at when that does not exist yet.
// False, with the reason in errno, for a link that cannot be read or a
// chain too long (a loop): the link itself is never replaced.
bool FollowLinks(std::string &path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

int WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FrameFileSave Failed(std::string reason, bool targetChanged = false)
{
    return {false, std::move(reason), targetChanged};
}

// Whether the user may write over the existing file `target`: the system
// must allow it to the effective user (root passes every permission bit),
// and the file must carry at least one write bit, so that a file made
// read-only with chmod a-w stays so for root too. False, with the reason
// in errno (EACCES, EROFS).
bool MayWrite(const std::string &target, const struct stat &info)
{
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Writes `text` from the start of the open regular file `fd` without
// emptying it first, so that a failure never leaves less than was there:
// the new length is reserved first (posix_fallocate) and nothing is
// written unless it is granted; where the file system cannot reserve
// space, the new content goes over the old before the tail is cut.
FrameFileSave WriteRegularInPlace(int fd, const std::string &text)
{
    FrameFileSave saved;
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return Failed(Reason("cannot open", errno));
    const off_t oldSize = info.st_size;
    const auto newSize = static_cast<off_t>(text.size());

    const int reserve = newSize > 0 ? posix_fallocate(fd, 0, newSize) : 0;
    if (reserve == EOPNOTSUPP || reserve == ENOSYS) {
        saved.space = FrameFileSave::Space::NotReservable;
    } else if (reserve != 0) {
        FrameFileSave refused = Failed(Reason("cannot reserve " + std::to_string(newSize) + " bytes", reserve));
        refused.space = FrameFileSave::Space::Refused;
        // A reservation that failed part way may have grown the file.
        refused.targetChanged = ftruncate(fd, oldSize) != 0;
        return refused;
    } else {
        saved.space = FrameFileSave::Space::Reserved;
    }

    saved.targetChanged = true;
    int error = WriteAll(fd, text);
    if (error == 0 && newSize < oldSize && ftruncate(fd, newSize) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        saved.reason = Reason("write failed", error);
        return saved;
    }
    saved.ok = true;
    return saved;
}

FrameFileSave WriteInPlace(const std::string &target, const std::string &text, bool regular)
{
    // A regular file is never opened with O_TRUNC: emptied first, a failed
    // write would leave less than was there. A pipe without a reader is
    // refused at once rather than waited on.
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | (regular ? 0 : O_NONBLOCK | O_TRUNC));
    if (fd < 0)
        return Failed(Reason("cannot open", errno));
    FrameFileSave saved;
    if (regular) {
        saved = WriteRegularInPlace(fd, text);
    } else {
        saved.targetChanged = true;
        if (const int error = WriteAll(fd, text); error != 0)
            saved.reason = Reason("write failed", error);
        saved.ok = saved.reason.empty();
    }
    if (close(fd) != 0 && saved.ok) {
        saved.ok = false;
        saved.reason = Reason("close failed", errno);
    }
    return saved;
}

FrameFileSave WriteBesideAndRename(const std::string &target, const std::string &text, const struct stat *existing,
                                   int fd, std::string temp)
{
    auto fail = [&](std::string_view step, int error) {
        if (fd >= 0)
            close(fd);
        unlink(temp.c_str());
        return Failed(Reason(step, error));
    };

    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : NewFileMode();
    if (fchmod(fd, mode) != 0)
        return fail("cannot set the permissions", errno);
    // Keeping the owner takes the privilege to give files away; without it
    // (EPERM) the file belongs to whoever saves it, as with any editor.
    if (existing != nullptr && fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
        return fail("cannot keep the owner", errno);
    if (const int error = WriteAll(fd, text); error != 0)
        return fail("write failed", error);
    if (fsync(fd) != 0)
        return fail("write failed", errno);
    const int closed = close(fd);
    fd = -1;
    if (closed != 0)
        return fail("close failed", errno);
    if (rename(temp.c_str(), target.c_str()) != 0)
        return fail("cannot replace the file", errno);
    return {true, {}, true};
}

} // namespace

FrameFileSave SaveFrameFile(const std::string &path, const std::uint32_t *words, int count)
{
    return SaveTextFile(path, FormatFrameFileLines(words, count));
}

std::string SaveFailureText(const std::string &path, const FrameFileSave &saved)
{
    return saved.ok ? std::string() : path + ": " + saved.reason;
}

std::string WhatTheSaveLeft(const FrameFileSave &saved, std::string_view content)
{
    if (saved.ok)
        return {};
    if (!saved.targetChanged)
        return "the file was left as it was";
    if (saved.space == FrameFileSave::Space::NotReservable)
        return "the space could not be reserved first, so the start of the new " + std::string(content) +
               " went over the old content and nothing of it was cut";
    return "the file may be incomplete";
}

FrameFileSave SaveTextFile(const std::string &path, const std::string &text)
{
    std::string target = path;
    if (!FollowLinks(target))
        return Failed(Reason("cannot follow the link", errno));

    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return Failed(Reason("cannot open", EISDIR));
    if (exists && !MayWrite(target, info))
        return Failed(Reason("cannot write the file", errno));
    if (exists && !S_ISREG(info.st_mode))
        return WriteInPlace(target, text, false);

    const std::string folder = FolderOf(target);
    std::string temp = folder + "/." + NameOf(target) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (exists)
            return WriteInPlace(target, text, true);
        return Failed(Reason("cannot create a file in " + folder, error));
    }
    return WriteBesideAndRename(target, text, exists ? &info : nullptr, fd, std::move(temp));
}
