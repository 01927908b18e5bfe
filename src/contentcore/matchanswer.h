#pragma once
// The answer a matcher gives for a document it has been handed whole: in the reader program after
// reading a file, and in the window after replaying a document's cached text.
#include "contentcore/protocol.h"
#include "contentcore/wordmatcher.h"

inline extractprotocol::Answer matchedAnswer(uint64_t id, const WordMatcher &matcher)
{
    extractprotocol::Answer answer;
    answer.id = id;
    answer.status = matcher.allFound() ? extractprotocol::Status::Hit : extractprotocol::Status::NoHit;
    if (!matcher.allFound())
        return answer;
    answer.text = matcher.snippet();
    answer.hits = matcher.hits();
    if (const auto &place = matcher.hitPlace()) {
        answer.placeKind = int32_t(place->kind);
        answer.placeNumber = place->number;
        answer.placeName = place->name;
    }
    return answer;
}
