/*
 * Checks that terminalText passes readable UTF-8 through and turns controls and malformed bytes
 * into visible escapes.
 */
#include "terminal_text.h"

#include <gtest/gtest.h>

using namespace talora;

TEST(TerminalText, ControlsAndStrayBytesShownEscapedTheRestUnchanged) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Hugo Lefèvre", "Hugo Lefèvre"},
        {"C:\\TALORA\\« ® € 日 😀", "C:\\TALORA\\« ® € 日 😀"},
        {"\x1b]0;titre\x07\x1b[2J", "\\x1B]0;titre\\x07\\x1B[2J"},
        {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7F"},
        {"\xc2\x9b"
         "2J \xc2\x81",
         "\\u009B2J \\u0081"},                        // C1 controls: CSI and an unassigned one
        {"\xff.REP", "\\xFF.REP"},                    // not UTF-8
        {"\xc3", "\\xC3"},                            // a cut sequence
        {"\xc0\xaf", "\\xC0\\xAF"},                   // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"", ""},
    };
    for (const auto& c : cases) {
        // The message prints c.out because c.in may hold raw controls.
        EXPECT_EQ(terminalText(c.in), c.out) << c.out;
    }
}
