// Values.cpp: Python lists and numbers checked and taken as words and bytes.
#include "python/Values.h"

#include <string>

namespace py = pybind11;

namespace mtpy {

namespace {

// The integer `value`, or TypeError; ValueError outside 0..max.
std::uint64_t Unsigned(const py::handle &value, std::uint64_t max, const std::string &what)
{
    if (!PyLong_Check(value.ptr()))
        throw py::type_error(what + " is " + std::string(py::str(py::type::of(value).attr("__name__"))) +
                             ", not an int");
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || number < 0 || static_cast<std::uint64_t>(number) > max)
        throw py::value_error(what + " is " + std::string(py::str(value)) + ", outside 0 to " + std::to_string(max));
    return static_cast<std::uint64_t>(number);
}

} // namespace

std::uint32_t Word(const py::handle &value, std::string_view what)
{
    return static_cast<std::uint32_t>(Unsigned(value, 0xFFFFFFFFu, std::string(what)));
}

std::vector<std::uint32_t> WordsOf(const py::iterable &values)
{
    std::vector<std::uint32_t> words;
    for (const py::handle value : values)
        words.push_back(Word(value, "word " + std::to_string(words.size())));
    return words;
}

ByteList ByteListOf(const py::iterable &values, std::string_view what)
{
    ByteList list{};
    for (const py::handle value : values) {
        const std::string name = std::string(what) + ": byte " + std::to_string(list.count);
        const auto byte = static_cast<std::uint8_t>(Unsigned(value, 0xFF, name));
        if (list.count == kByteListCapacity)
            throw py::value_error(std::string(what) + ": more than " + std::to_string(kByteListCapacity) +
                                  " bytes; a byte list holds " + std::to_string(kByteListCapacity));
        list.bytes[list.count++] = byte;
    }
    return list;
}

py::list ListOf(const std::uint32_t *words, std::size_t count)
{
    py::list list(count);
    for (std::size_t i = 0; i < count; ++i)
        list[i] = py::int_(words[i]);
    return list;
}

} // namespace mtpy
