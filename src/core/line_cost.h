#pragma once

#include <QtGlobal>

// What a stored line or event costs beyond its characters and bytes: the entry that holds it
// and the allocations behind its strings. Every byte bound counts it for each line, so that a
// bound holds however short the lines are.
constexpr qint64 kLineCost = 512;
