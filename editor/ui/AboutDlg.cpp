#include "editor/ui/AboutDlg.h"

#include "vqframework/application/Version.h"

using namespace VQ;

LAboutDlg::LAboutDlg(const RCPtr<LControl>& parent, const String& name) : LDialog(parent, name) {}

VQRESULT LAboutDlg::Initialize()
{
    VQRESULT result = LDialog::Initialize();
    if (Failed(result))
        return result;

    const RCPtr<LControl>& product = FindChild(String(u"labelProduct"));
    const RCPtr<LControl>& copyright = FindChild(String(u"labelCopyright"));
    const Version version;
    // A skin without one of the labels still gives a dialog that opens and closes.
    if (product)
        result = product->SetText(version.GetProductVersion());
    if (copyright && !Failed(result))
        result = copyright->SetText(version.GetLegalCopyright());
    return result;
}
