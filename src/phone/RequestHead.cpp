/*
 * Decides from scratch on every call, reading all the bytes received so far. The request line is
 * judged even before its newline arrives, so a wrong prefix is refused byte by byte. Header lines
 * are then walked up to the blank one, and the request is whole once the body named by
 * Content-Length has also come.
 */
#include "phone/RequestHead.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Caps an uppercase method that still has no space after it: a ninth letter with no space is
// refused at once.
constexpr std::size_t LongestMethod = 8;

HeadVerdict Refuse(int status)
{
    return {HeadVerdict::Kind::Refuse, status, 0};
}

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// Strips \r only at the end, so lines ending in CRLF or in a bare LF read alike.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Plain decimal digits that fit the bound, or nothing.
std::optional<std::size_t> Length(std::string_view text, std::size_t most)
{
    if (text.empty())
        return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Saturates at most + 1, so no digit string can overflow: with most 4096, any value from
        // 4097 up, however many digits, comes back as 4097, which CheckHead answers with 413.
        // Leading zeros are allowed.
        value = std::min(value * 10 + static_cast<std::size_t>(c - '0'), most + 1);
    }
    return value <= most ? std::optional(value) : std::optional(most + 1);
}

// The request line so far: the method, then the target compared with the
// prefix as far as it has come. 0 while it may still be good.
int CheckRequestLine(std::string_view line, std::string_view prefix, bool whole)
{
    const std::size_t space = line.find(' ');
    const std::string_view method = line.substr(0, std::min(space, line.size()));
    if (method.size() > LongestMethod || !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return 400;
    if (space == std::string_view::npos)
        return whole ? 400 : 0;
    if (method != "GET" && method != "POST")
        return 400;
    const std::string_view rest = line.substr(space + 1);
    const std::string_view target = rest.substr(0, std::min(rest.find(' '), rest.size()));
    const std::size_t compared = std::min(target.size(), prefix.size());
    if (target.substr(0, compared) != prefix.substr(0, compared))
        return 403;
    // Before the line is whole, a space after a target shorter than the prefix means the target
    // ended too early, so 403; otherwise wait. Example with prefix /k/: "GET /k" waits, "GET /k "
    // is refused.
    if (!whole)
        return target.size() < rest.size() && target.size() < prefix.size() ? 403 : 0;
    if (target.size() < prefix.size())
        return 403;
    // The line stops before its \n, so Trimmed drops a trailing \r before the version is compared
    // exactly.
    const std::string_view version = Trimmed(rest.substr(std::min(target.size() + 1, rest.size())));
    return version == "HTTP/1.1" || version == "HTTP/1.0" ? 0 : 400;
}

} // namespace

HeadVerdict CheckHead(std::string_view bytes, std::string_view prefix, const HeadLimits &limits)
{
    const std::size_t lineEnd = bytes.find('\n');
    const std::string_view line = bytes.substr(0, std::min(lineEnd, bytes.size()));
    if (const int status = CheckRequestLine(line, prefix, lineEnd != std::string_view::npos))
        return Refuse(status);
    if (lineEnd == std::string_view::npos)
        return bytes.size() > limits.largestHead ? Refuse(431) : HeadVerdict{};

    // Header lines up to the blank one, each counted as it comes.
    int headers = 0;
    std::size_t contentLength = 0;
    bool lengthGiven = false;
    std::size_t at = lineEnd + 1;
    for (;;) {
        const std::size_t end = bytes.find('\n', at);
        // A newline found beyond largestHead means the bytes already reach past the bound, so that
        // case is always 431.
        if (end == std::string_view::npos || end + 1 > limits.largestHead)
            return bytes.size() > limits.largestHead ? Refuse(431) : HeadVerdict{};
        const std::string_view header = Trimmed(bytes.substr(at, end - at));
        at = end + 1;
        if (header.empty())
            break;
        if (++headers > limits.mostHeaders)
            return Refuse(431);
        const std::size_t colon = header.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return Refuse(400);
        const std::string_view name = header.substr(0, colon);
        const std::string_view value = Trimmed(header.substr(colon + 1));
        if (SameLetters(name, "Transfer-Encoding"))
            return Refuse(411);
        if (SameLetters(name, "Content-Length")) {
            const std::optional<std::size_t> length = Length(value, limits.largestBody);
            // Repeated Content-Length headers must agree; differing values give 400.
            if (!length || (lengthGiven && *length != contentLength))
                return Refuse(400);
            if (*length > limits.largestBody)
                return Refuse(413);
            contentLength = *length;
            lengthGiven = true;
        }
    }
    if (bytes.size() < at + contentLength)
        return {};
    // Example: a head ending at byte 120 with Content-Length 30 stays NeedMore until 150 bytes
    // have come, then is Complete with length 150; any bytes past that are not part of it.
    return {HeadVerdict::Kind::Complete, 0, at + contentLength};
}
