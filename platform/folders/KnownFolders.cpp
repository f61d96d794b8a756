#include "platform/folders/KnownFolders.h"

namespace VQ::Platform {

std::string GetProgramFolder()
{
    return {};
}

std::string GetUserConfigFolder()
{
    return {};
}

std::string GetCommonDataFolder()
{
    return {};
}

std::string GetDocumentsFolder()
{
    return {};
}

} // namespace VQ::Platform
