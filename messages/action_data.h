// TActionData: a logged action as a complete binary message (header and
// body), as "!!ActionEntry" carries it. TCopiedTActionData always owns a
// private copy of the bytes it was built from.
#pragma once

#include <cstdint>

namespace TaviAPI_Namespace {

struct TActionData {
    bool owned = false;
    uint8_t* data = nullptr;
    int32_t size = 0;

    TActionData() = default;
    // Refers to bytes owned by someone else.
    TActionData(const uint8_t* bytes, int32_t count) : data(const_cast<uint8_t*>(bytes)), size(count) {}
    TActionData(const TActionData&) = delete;
    TActionData& operator=(const TActionData&) = delete;
    ~TActionData() { Clear(); }

    // Frees owned bytes first; an owning block then copies the source's bytes,
    // a non-owning one refers to them. The owned flag does not change.
    void Assign(const TActionData& source);
    // Frees owned bytes; data none, size 0.
    void Clear();
};

struct TCopiedTActionData : TActionData {
    explicit TCopiedTActionData(const TActionData& source);
};

}  // namespace TaviAPI_Namespace
