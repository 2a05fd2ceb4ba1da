// TraceFile.h: a trace file read back by the record's tests, one string a
// line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace recordtest {

inline std::vector<std::string> Lines(const std::string &path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace recordtest
