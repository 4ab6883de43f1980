#pragma once

#include <cstddef>
#include <string_view>

// What the gate in front of the page's server knows of a request from the
// bytes that have come so far: wait for more, refuse it now with a status,
// or hand it on whole. A request is refused as soon as its bytes show it
// cannot be served, so nobody without the key, and nobody over a bound, is
// ever read further:
//   - a target that does not start with `prefix` ("/KEY/"): 403, decided
//     byte by byte while the request line comes in;
//   - a request line, a head or a count of header lines over the bounds: 431;
//   - a body sent in chunks (any Transfer-Encoding): 411;
//   - a Content-Length over the largest body: 413;
//   - anything not a plain HTTP/1.x GET or POST: 400.
// Pure: no state, safe from any thread.
struct HeadLimits
{
    std::size_t largestHead = 8192;
    int mostHeaders = 40;
    std::size_t largestBody = 4096;
};

struct HeadVerdict
{
    enum class Kind {
        NeedMore, // nothing wrong so far
        Refuse,   // answer `status` and read no further
        Complete, // the first `length` bytes are one whole request
    };
    Kind kind = Kind::NeedMore;
    int status = 0;
    std::size_t length = 0;
};

HeadVerdict CheckHead(std::string_view bytes, std::string_view prefix, const HeadLimits &limits);
