// What a scroll view asks of its scroll bars beyond a control's value and range: the three fractions
// of the bar's range that size its thumb and steps, and the relayout of the thumb after they change.
#pragma once

namespace VQ {

class IScrollBarControl {
public:
    // Each a fraction of the bar's range, 0..1.
    virtual double GetLineStep() const = 0;
    virtual double GetPageStep() const = 0;
    virtual double GetThumbSize() const = 0;
    virtual void SetLineStep(double step) = 0;
    virtual void SetPageStep(double step) = 0;
    virtual void SetThumbSize(double size) = 0;
    // Sizes the thumb from the thumb size and places it by the value.
    virtual void LayoutThumb() = 0;

protected:
    ~IScrollBarControl() = default;
};

} // namespace VQ
