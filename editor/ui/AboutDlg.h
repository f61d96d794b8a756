// The editor's About box: the product's logos from the skin, and its version and legal notice read
// from the program's own version block.
#pragma once

#include "vqframework/controls/Dialog.h"

class LAboutDlg : public VQ::LDialog {
public:
    LAboutDlg(const VQ::RCPtr<VQ::LControl>& parent, const String& name);

    // The dialog's, then "labelProduct" takes the product version and, when that succeeded,
    // "labelCopyright" the legal notice. A label the skin lacks is left out. The dialog's failure, else
    // the result of the last text set.
    VQ::VQRESULT Initialize() override;
};
