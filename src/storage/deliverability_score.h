#pragma once

#include <QString>

#include <algorithm>

// The deliverability score of a profile: a percentage 0-100 stored as decimal text. One rule for
// every place that moves it (the delivery bookkeeping in storage, the mail module's steps).
namespace zelt::storage {

// Score steps of an answered or returned message.
inline constexpr int kDeliverabilityAccepted = 5;
inline constexpr int kDeliverabilityRefused = -10;
inline constexpr int kDeliverabilityReturned = -10;

// A stored score moved by delta and kept within 0..100. Empty or non-numeric text counts as 0.
inline int adjustedDeliverability(const QString &stored, int delta)
{
    bool ok = false;
    const int score = stored.trimmed().toInt(&ok);
    return std::clamp((ok ? score : 0) + delta, 0, 100);
}

} // namespace zelt::storage
