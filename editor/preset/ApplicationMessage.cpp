#include "editor/preset/ApplicationMessage.h"

#include "vqframework/services/ApplicationServices.h"

namespace VQ {

int32_t ShowApplicationMessage(const char16_t* captionId, const char16_t* textId, uint32_t style)
{
    IApplicationServices* services = GetApplicationServices();
    if (!services)
        return 0;
    const StringT<char16_t, char> text = services->GetLocalizedString(textId);
    if (text.IsEmpty())
        return 0;
    return services->ShowMessageBox(services->GetLocalizedString(captionId), text, style);
}

} // namespace VQ
