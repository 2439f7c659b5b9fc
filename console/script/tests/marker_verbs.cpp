// Marker command names for tests: name n is "N" and the number.
#include "platform/win/resource_library.h"

namespace {

const KvStringResource STRINGS[] = {
    {0, "N0"},
    {1, "N1"},
    {2, "N2"},
    {3, "N3"},
    {4, "N4"},
    {5, "N5"},
    {6, "N6"},
    {7, "N7"},
    {8, "N8"},
    {9, "N9"},
    {10, "N10"},
    {11, "N11"},
    {12, "N12"},
    {13, "N13"},
    {14, "N14"},
    {15, "N15"},
    {16, "N16"},
    {17, "N17"},
    {18, "N18"},
    {19, "N19"},
    {20, "N20"},
    {21, "N21"},
    {22, "N22"},
    {23, "N23"},
    {24, "N24"},
    {25, "N25"},
};

}  // namespace

KV_STRING_TABLE(STRINGS)
