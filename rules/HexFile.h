// HexFile.h: reading a text file of white-space separated hexadecimal
// numbers (frame files and "plx-i2c.txt").
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

struct HexFileRead {
    // NotRegular: a folder, device or pipe, which is not read (a pipe or a
    // terminal could wait for ever).
    enum class Failure { None, Open, NotRegular, Read, Close };
    Failure failure = Failure::None;
    int error = 0;            // errno of the failure (EISDIR for a folder)
    std::int64_t values = 0;  // numbers read; the first into.size() are stored
    // Reading stops at a token that is not a hexadecimal number: where it
    // begins (1-based) and its first characters, as printable text.
    bool stopped = false;
    int line = 0;
    int column = 0;
    std::string token;
};

// Reads numbers by the "%x" rule (HexScan.h) until the end of the file or
// the first token that is not a number. Blanks, tabs, CR and LF separate
// them, so CR LF files read as they are. Stores the first into.size()
// values from into[0] on and counts the rest; `into` past the values read
// is left as it was. The file is opened, read and closed here; the first
// failure is reported with its errno.
HexFileRead ReadHexFile(const char *path, std::span<std::uint32_t> into);
// The same reading from a stream already open (standard input), to its end;
// the stream is left open. Only Failure::Read can be reported.
HexFileRead ReadHexStream(std::FILE *file, std::span<std::uint32_t> into);

// "line 3, column 7: \"zz\" is not a hexadecimal number" for a read that
// stopped; empty otherwise.
std::string DescribeStop(const HexFileRead &read);

// Why a file could not be read, as every face tells it after the file's
// name: "cannot open: No such file or directory", "cannot open: not a
// regular file", "read failed: ...", "close failed: ..."; empty when
// nothing failed.
std::string DescribeReadFailure(const HexFileRead &read);
