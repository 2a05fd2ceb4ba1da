// FrameFileSave.h: writing a frame file so that a failure never leaves a
// cut-short file behind without saying so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FrameFileSave {
    bool ok = false;
    // What failed, with the system's reason: "cannot create a file in /x:
    // Permission denied".
    std::string reason;
    // The file named was changed before the failure (a write in place): its
    // old content may be lost.
    bool targetChanged = false;
    // For a write in place over a regular file: whether its new length was
    // reserved before the file was touched (Refused: the file was left as
    // it was), or could not be (NotReservable: the new content was written
    // over the old before the tail was cut, so the file never got shorter).
    enum class Space { NotAsked, Reserved, Refused, NotReservable };
    Space space = Space::NotAsked;
};

// Writes `count` words of `words`, each as eight upper-case digits and a LF,
// to the file `path` names (through symbolic links, to the file they name).
// An existing file the user may not write is refused ("cannot write the
// file: Permission denied") and left as it was: one the system does not let
// the effective user write, or one without any write bit, which root too
// is refused (a file made read-only with chmod a-w stays so).
// A regular file is written as a new file beside it, closed, then renamed
// over it, keeping its permission bits (and its owner where allowed); a new
// file gets 0666 less the umask, as fopen would give it. Where the folder
// cannot take a new file but the file itself is writable, and for files
// that are not regular (a device), it writes in place, checking every write
// and the close; over a regular file it reserves the new length first and
// never empties the file before writing. A failure never leaves a
// temporary file behind.
FrameFileSave SaveFrameFile(const std::string &path, const std::uint32_t *words, int count);

// Writes `text` to the file `path` names in the same way (the Bus log, a
// waveform, an EEPROM image, a report); SaveFrameFile is this with the
// frame's lines.
FrameFileSave SaveTextFile(const std::string &path, const std::string &text);

// A save that failed, as every face tells it: "PATH: REASON" ("/x/f.txt:
// cannot write the file: Permission denied"), then what it left in the
// file, `content` naming what was being saved ("frame"): "the file was left
// as it was", "the file may be incomplete", or over a file whose space
// could not be reserved first, that the start of the new content went over
// the old and nothing was cut. Both empty for a save that worked.
std::string SaveFailureText(const std::string &path, const FrameFileSave &saved);
std::string WhatTheSaveLeft(const FrameFileSave &saved, std::string_view content);
