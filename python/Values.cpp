// Values.cpp: Python lists and numbers checked and taken as words and bytes.
#include "python/Values.h"

#include <string>

#include "devices/Dalvo.h"

namespace py = pybind11;

namespace mtpy {

namespace {

// What a message calls entry `index` of `what` ("word 3", "i2c: byte 3"),
// or `what` alone for a single value (index -1). Made only for a message.
std::string Name(std::string_view what, long index)
{
    std::string name(what);
    if (index >= 0)
        name += (name.empty() ? "" : ": ") + std::string(name.empty() ? "word " : "byte ") + std::to_string(index);
    return name;
}

// The integer `value`, or TypeError; ValueError outside 0..max.
std::uint64_t Unsigned(const py::handle &value, std::uint64_t max, std::string_view what, long index)
{
    // PyLong_Check takes int and its subclasses, so True counts as 1, while a float is refused
    // even when it is whole.
    if (!PyLong_Check(value.ptr()))
        throw py::type_error(Name(what, index) + " is " +
                             std::string(py::str(py::type::of(value).attr("__name__"))) + ", not an int");
    int overflow = 0;
    // An int too large for 64 bits sets overflow and raises nothing, so 2**70 ends in the
    // ValueError below with its value in the text. A result of -1 may be the number itself or a
    // failure, which is why PyErr_Occurred is asked as well.
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || number < 0 || static_cast<std::uint64_t>(number) > max)
        throw py::value_error(Name(what, index) + " is " + std::string(py::str(value)) + ", outside 0 to " +
                              std::to_string(max));
    return static_cast<std::uint64_t>(number);
}

} // namespace

std::uint32_t Word(const py::handle &value, std::string_view what)
{
    return static_cast<std::uint32_t>(Unsigned(value, 0xFFFFFFFFu, what, -1));
}

std::vector<std::uint32_t> WordsOf(const py::iterable &values)
{
    std::vector<std::uint32_t> words;
    // Only a list or a tuple is asked for its length. A generator has none, and asking it would
    // raise.
    if (PyList_Check(values.ptr()) || PyTuple_Check(values.ptr()))
        words.reserve(static_cast<std::size_t>(py::len(values)));
    // The size before the push is the index of the entry being checked, so a message names the
    // right word.
    for (const py::handle value : values)
        words.push_back(static_cast<std::uint32_t>(Unsigned(value, 0xFFFFFFFFu, "", long(words.size()))));
    return words;
}

std::vector<std::uint32_t> FrameWordsOf(const py::iterable &values, std::string_view what)
{
    std::vector<std::uint32_t> words = WordsOf(values);
    if (words.size() > DALVO_FRAME_WORDS)
        throw py::value_error(std::string(what) + ": " + std::to_string(words.size()) + " words, more than the " +
                              std::to_string(DALVO_FRAME_WORDS) + " a write takes");
    return words;
}

ByteList ByteListOf(const py::iterable &values, std::string_view what)
{
    ByteList list{};
    for (const py::handle value : values) {
        // The value is checked first, so a bad entry past the capacity gets the message about its
        // value. The capacity check comes before the store and keeps it inside the array.
        const auto byte = static_cast<std::uint8_t>(Unsigned(value, 0xFF, what, list.count));
        if (list.count == kByteListCapacity)
            throw py::value_error(std::string(what) + ": more than " + std::to_string(kByteListCapacity) +
                                  " bytes; a byte list holds " + std::to_string(kByteListCapacity));
        list.bytes[list.count++] = byte;
    }
    return list;
}

CardPosition PositionOf(std::string_view word)
{
    CardPosition position;
    if (const PositionFault fault = ReadCardPosition(word, position); fault != PositionFault::None)
        throw py::value_error("card position \"" + std::string(word) + "\": " + PositionFaultText(fault));
    return position;
}

py::list ListOf(const std::uint32_t *words, std::size_t count)
{
    py::list list(count);
    for (std::size_t i = 0; i < count; ++i)
        list[i] = py::int_(words[i]);
    return list;
}

} // namespace mtpy
