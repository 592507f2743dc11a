// Paths in messages: whole up to a few lines, shortened in the middle beyond.
#include "message_path.h"
#include "path_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether every multi-byte character of the text is whole.
bool wholeUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

} // namespace

TEST(MessagePath, LongPathsAreShortenedInTheMiddleWithoutBreakingACharacter)
{
    const std::string ellipsis = "\u2026";
    struct Case {
        const char* what;
        std::string path;
    };
    // "ü" is two bytes: placed so that a cut at a fixed byte would split it,
    // at the end of the shown beginning and at the start of the shown end (the
    // last 200 bytes begin with its second byte).
    const std::string straddling = "/" + std::string(98, 'a') + "\u00fc" + std::string(400, 'b') + "\u00fc" +
                                   std::string(196, 'c') + "/1r";
    // Every byte but the slashes belongs to a character of three bytes.
    std::string cjk = "/";
    for (int i = 0; i < 150; ++i) cjk += "\u5149\u8c31";
    cjk += "/\u53c2\u6570";
    const Case cases[] = {
        {"short", "/home/someone/parameters.par"},
        {"as long as is shown whole", "/" + std::string(kLongestWholePath - 1, 'x')},
        {"one byte longer", "/" + std::string(kLongestWholePath, 'x')},
        {"thousands of bytes", "/home/" + std::string(4000, 'x') + "/procs"},
        {"characters at both cuts", straddling},
        {"Chinese characters only", cjk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = pathForMessage(c.path);
        if (c.path.size() <= kLongestWholePath) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        EXPECT_LE(shown.size(), kLongestWholePath);
        const std::size_t at = shown.find(ellipsis);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GE(at, 90u);
        // The beginning and the end, where the file's name stands, as they are.
        EXPECT_EQ(c.path.compare(0, at, shown, 0, at), 0);
        const std::string end = shown.substr(at + ellipsis.size());
        EXPECT_GE(end.size(), 190u);
        EXPECT_EQ(c.path.substr(c.path.size() - end.size()), end);
        EXPECT_TRUE(wholeUtf8(shown));
    }
}

TEST(MessagePath, ARefusalOfAPathPastTheLimitStaysShortAndKeepsItsReason)
{
    const std::string path = "/home/someone/" + std::string(4200, 'd') + "/parameters.par";
    const std::string message = checkPathLength(path, "The parameters are not saved: ").error;
    EXPECT_LT(message.size(), 500u) << message;
    EXPECT_NE(message.find("/parameters.par would be " + std::to_string(path.size()) +
                           " bytes long, more than the 4095 bytes a path may have."),
              std::string::npos)
        << message;
}
