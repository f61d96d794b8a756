#include "editor/ui/PresetCommands.h"

#include "vqframework/application/ApplicationServices.h"

using namespace VQ;

StringT<char16_t, char> GetLocalizedString(const char16_t* id)
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetLocalizedString(id) : StringT<char16_t, char>();
}

int32_t GetPreset(int32_t)
{
    return E_NOTIMPL;
}

int32_t SendPreset(int32_t)
{
    return E_NOTIMPL;
}
