// Messages a starting instance sends the running one over the local socket,
// and the answers that come back: the bytes go to both readers in pieces (of
// a size the input's length picks), as a socket delivers them.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr size_t kPieces[] = {1, 7, 64, SIZE_MAX};
    const size_t piece = kPieces[size % 4];
    for (auto side : {instanceMsg::TInstanceMessageReader::ReadsRequests,
                      instanceMsg::TInstanceMessageReader::ReadsAnswers}) {
        instanceMsg::TInstanceMessageReader reader(side);
        size_t at = 0;
        while (!reader.bad()) {
            instanceMsg::TInstanceMessage m;
            instanceMsg::TReadResult r;
            while ((r = reader.next(m)) == instanceMsg::TReadResult::Message) {
            }
            if (r == instanceMsg::TReadResult::Bad || at == size) break;
            const size_t n = std::min({piece, size - at, reader.room()});
            // A reader that neither reads nor refuses would hang its socket.
            if (n == 0 || !reader.feed(data + at, n)) __builtin_trap();
            at += n;
        }
    }
    return 0;
}
