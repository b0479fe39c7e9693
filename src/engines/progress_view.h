#pragma once

#include <QString>

// What an engine's poller drives in its run's progress window (WThreadInformation), without knowing the
// window: the engines stay free of widgets, the window implements this.
namespace zelt::engines {

struct RgbColor
{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const RgbColor &, const RgbColor &) = default;
};

// Colours of the status line at the end of a run.
inline constexpr RgbColor kSuccessColor{0, 194, 144};
inline constexpr RgbColor kFailureColor{255, 0, 0};

class ProgressView
{
public:
    virtual ~ProgressView() = default;
    // The status line (STThreadStatus): its text and its text colour.
    virtual void setStatusText(const QString &text) = 0;
    virtual void setStatusColor(RgbColor color) = 0;
    // The information text (STThreadInformation).
    virtual void setInformationText(const QString &text) = 0;
    // The progress bar (PBTask); a maximum of 0 shows an indeterminate bar.
    virtual void setBarMaximum(int maximum) = 0;
    virtual void setBarValue(int value) = 0;
    // The button (BBCancelThread).
    virtual void setButtonEnabled(bool enabled) = 0;
    virtual void setButtonCaption(const QString &caption) = 0;
};

} // namespace zelt::engines
