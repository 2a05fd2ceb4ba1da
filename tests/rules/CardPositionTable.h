// CardPositionTable.h: the table of card positions every face takes and
// refuses (card-positions.txt), read for the C++ tests of each face.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace positions {

struct Row {
    std::string word;
    std::string gives; // "00:0a.0", or "malformed", "domain", "function"
};

inline std::vector<Row> ReadTable(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error(path + ": no tab in \"" + line + "\"");
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

inline bool Refused(const Row &row)
{
    return row.gives == "malformed" || row.gives == "domain" || row.gives == "function";
}

} // namespace positions
