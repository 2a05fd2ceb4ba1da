// Prompts.cpp: the framework's prompt texts, with their bounds filled in.
#include "platform/dialogs/DataExchange.h"

namespace dlg {

namespace {

struct PromptText {
    int id;
    const char *text;
};

constexpr PromptText kPrompts[] = {
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
};

} // namespace

// An id that is not in the table gives an empty text; arguments without a placeholder in the
// prompt are ignored.
CString FormatPrompt(int promptId, std::string_view arg1, std::string_view arg2)
{
    CString result;
    for (const PromptText &prompt : kPrompts) {
        if (prompt.id != promptId)
            continue;
        for (const char *p = prompt.text; *p != '\0'; ++p) {
            // With "1" and "10" the integer range prompt ends in "between 1 and 10." At the last
            // character p[1] is the terminating zero, so a final '%' is copied as it is.
            if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
                result += p[1] == '1' ? arg1 : arg2;
                // Steps over the digit; the loop itself steps over the '%'.
                ++p;
            } else {
                result += *p;
            }
        }
    }
    return result;
}

} // namespace dlg
