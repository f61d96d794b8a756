/*
 * Looks up a message box's caption and text by id through the application services and shows the
 * box. When the list of strings is not empty, those strings first fill the text's format
 * conversions. The three-argument overload forwards an empty list, so both overloads share the
 * same lookups and the same 0 result when no box is shown.
 */
#include "editor/preset/ApplicationMessage.h"

#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/StringFormat.h"

#include <vector>

namespace VQ {

int32_t ShowApplicationMessage(const char16_t* captionId, const char16_t* textId, uint32_t style)
{
    return ShowApplicationMessage(captionId, textId, style, {});
}

int32_t ShowApplicationMessage(const char16_t* captionId, const char16_t* textId, uint32_t style,
                               std::initializer_list<StringT<char16_t, char>> texts)
{
    IApplicationServices* services = GetApplicationServices();
    if (!services)
        return 0;
    StringT<char16_t, char> text = services->GetLocalizedString(textId);
    if (text.IsEmpty())
        return 0;
    // With no strings, the text is shown exactly as the table gives it, without formatting.
    if (texts.size() != 0) {
        std::vector<FormatArgument> arguments;
        for (const StringT<char16_t, char>& argument : texts)
            arguments.push_back(MakeFormatArgument(argument));
        text = FormatArguments(text.GetString(), arguments.data(), arguments.size());
    }
    return services->ShowMessageBox(services->GetLocalizedString(captionId), text, style);
}

} // namespace VQ
