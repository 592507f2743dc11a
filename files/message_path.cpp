#include "message_path.h"

namespace {

// Of the shortened path: its first bytes, and more of its last ones.
constexpr std::size_t kShownHead = 100;
constexpr std::size_t kShownTail = 200;

bool continuesACharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string pathForMessage(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    if (text.size() <= kLongestWholePath) return text;
    std::size_t head = kShownHead;
    while (head > 0 && continuesACharacter(text[head])) --head;
    std::size_t tail = text.size() - kShownTail;
    while (tail < text.size() && continuesACharacter(text[tail])) ++tail;
    return text.substr(0, head) + "\u2026" + text.substr(tail);
}
