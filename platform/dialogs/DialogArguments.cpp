/*
 * Turns a file, message or question request into a zenity or kdialog command line, and turns how
 * that tool ended into an outcome. A back end builds the arguments with one of the *Arguments
 * functions and can pass them through ZenityAttached or KDialogAttached. It runs them, then reads
 * the ending with ReadToolOutcome, or with ReadFileDialogAnswer given the tool's matching
 * *ChosenPaths reader. The path helpers are plain string work. Only AbsoluteFolder looks at the
 * file system, and only for the current folder.
 */
#include "platform/dialogs/DialogArguments.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace VQ::Platform {

namespace {

std::string_view Trimmed(std::string_view text)
{
    // For example, " a.txt " gives first 1 and last 5, so substr(1, 5) is "a.txt". Text made only
    // of blanks gives an empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string joined;
    for (const std::string& part : parts) {
        // The separator goes between parts only, so {"a", "b"} with " " gives "a b".
        if (!joined.empty())
            joined += separator;
        joined += part;
    }
    return joined;
}

// Where a file dialog opens: the folder itself for an open, the suggested name in it for a save.
std::string StartPath(const FileDialogRequest& request)
{
    // An open passes an empty name, so it gets the folder with a final '/'.
    return SaveStartPath(request.folder, request.kind == FileDialogKind::Save ? request.fileName : std::string());
}

std::string_view WithoutFinalNewline(std::string_view output)
{
    // Only one final newline is removed; the tools end their answer with one.
    if (!output.empty() && output.back() == '\n')
        output.remove_suffix(1);
    return output;
}

} // namespace

std::vector<std::string> ConvertFilterPatterns(std::string_view patterns)
{
    std::vector<std::string> converted;
    size_t start = 0;
    for (;;) {
        // Capping npos at the size lets the last piece be read like the others. For example,
        // "*.png; *.*;;" gives "*.png" and "*", and the empty pieces are dropped.
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string_view pattern = Trimmed(patterns.substr(start, end - start));
        if (!pattern.empty())
            converted.emplace_back(pattern == "*.*" ? std::string_view("*") : pattern);
        if (end == patterns.size())
            return converted;
        start = end + 1;
    }
}

std::string AbsoluteFolder(std::string_view folder)
{
    std::filesystem::path path(folder);
    if (!path.is_absolute()) {
        std::error_code error;
        // The error_code overload reports a missing current folder instead of throwing.
        std::filesystem::path current = std::filesystem::current_path(error);
        // Without a current folder (it was removed) the dialog starts at the root.
        path = (error ? std::filesystem::path("/") : current) / path;
    }
    std::string normal = path.lexically_normal().string();
    // lexically_normal keeps a trailing separator, as in "/a/./b/" to "/a/b/". The loop strips it
    // to "/a/b" but leaves "/" alone.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (name.empty())
        return std::string(folder);
    if (name.front() == '/' || folder.empty())
        return std::string(name);
    std::string joined(folder);
    // ("/", "x") gives "/x" and ("/home", "x") gives "/home/x", so no doubled '/' appears.
    if (joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

std::string SaveStartPath(std::string_view folder, std::string_view fileName)
{
    std::string start(folder);
    // An empty folder gives "/" followed by the name.
    if (start.empty() || start.back() != '/')
        start += '/';
    start += fileName;
    return start;
}

std::string WithDefaultExtension(std::string_view path, std::string_view extension)
{
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // ".bashrc" is tested as "bashrc", which has no dot, so it becomes ".bashrc.txt". "a.tar" is
    // left unchanged, and so is a path that ends in '/', because its name is empty.
    if (!name.empty() && name.front() == '.')
        name.remove_prefix(1);
    if (extension.empty() || name.empty() || name.find('.') != std::string_view::npos)
        return std::string(path);
    return std::string(path) + "." + std::string(extension);
}

std::vector<std::string> ZenityAttached(std::vector<std::string> arguments, uint64_t window)
{
    if (window != 0 && !arguments.empty()) {
        const std::string options[] = {"--attach=" + std::to_string(window), "--modal"};
        // The options go right after the program name. {"zenity", "--info"} with window 42 becomes
        // {"zenity", "--attach=42", "--modal", "--info"}.
        arguments.insert(arguments.begin() + 1, std::begin(options), std::end(options));
    }
    return arguments;
}

std::vector<std::string> KDialogAttached(std::vector<std::string> arguments, uint64_t window)
{
    if (window != 0 && !arguments.empty()) {
        // kdialog takes the id as an argument of its own, not after '='.
        const std::string options[] = {"--attach", std::to_string(window)};
        arguments.insert(arguments.begin() + 1, std::begin(options), std::end(options));
    }
    return arguments;
}

namespace {

bool CouldNotReachDisplay(std::string_view errors)
{
    // The text is matched on the tool's standard error.
    return errors.find("cannot open display") != std::string_view::npos ||
           errors.find("could not connect to display") != std::string_view::npos;
}

} // namespace

ToolOutcome ReadToolOutcome(const ChildProcessResult& ending)
{
    // A negative status means a signal ended the tool.
    if (!ending.started || ending.exitStatus < 0)
        return ToolOutcome::Failed;
    if (ending.exitStatus == 0)
        return ToolOutcome::Accepted;
    // Any status other than 0 and 1 also falls through to Failed.
    if (ending.exitStatus == 1 && !CouldNotReachDisplay(ending.errors))
        return ToolOutcome::Declined;
    return ToolOutcome::Failed;
}

FileDialogResult ReadFileDialogAnswer(const ChildProcessResult& ending, bool multiple,
                                      std::vector<std::string> (*chosenPaths)(std::string_view output, bool multiple),
                                      std::vector<std::string>& paths)
{
    switch (ReadToolOutcome(ending)) {
    case ToolOutcome::Accepted:
        break;
    case ToolOutcome::Declined:
        return FileDialogResult::Cancelled;
    case ToolOutcome::Failed:
        return FileDialogResult::Failed;
    }
    // Only reached for Accepted; the switch returns for every other outcome.
    std::vector<std::string> chosen = chosenPaths(ending.output, multiple);
    // An empty path would stand for the dialog's folder itself.
    if (chosen.empty() || std::find(chosen.begin(), chosen.end(), std::string()) != chosen.end())
        return FileDialogResult::Failed;
    paths = std::move(chosen);
    return FileDialogResult::Chosen;
}

std::vector<std::string> ZenityMessageArguments(std::string_view caption, std::string_view text, uint32_t style)
{
    const uint32_t icon = style & MessageBoxIconMask;
    // An icon value other than error or warning, including none, shows as --info.
    const char* kind = icon == MessageBoxIconError ? "--error" : icon == MessageBoxIconWarning ? "--warning" : "--info";
    // The texts come from data and file names: never read as markup.
    return {"zenity", kind, "--title=" + std::string(caption), "--text=" + std::string(text), "--no-markup"};
}

std::vector<std::string> ZenityQuestionArguments(std::string_view title, std::string_view text)
{
    return {"zenity", "--question", "--title=" + std::string(title), "--text=" + std::string(text), "--no-markup"};
}

std::vector<std::string> ZenityFileDialogArguments(const FileDialogRequest& request)
{
    std::vector<std::string> arguments{"zenity", "--file-selection", "--title=" + request.title,
                                       "--filename=" + StartPath(request)};
    if (request.kind == FileDialogKind::Save) {
        arguments.push_back("--save");
        // This makes zenity itself ask before an existing file is replaced.
        arguments.push_back("--confirm-overwrite");
    } else if (request.multiple) {
        arguments.push_back("--multiple");
        arguments.push_back("--separator=" + std::string(ZenityPathSeparator));
    }
    for (const FileFilter& filter : request.filters)
        arguments.push_back("--file-filter=" + filter.description + " | " +
                            Joined(ConvertFilterPatterns(filter.patterns), " "));
    return arguments;
}

std::vector<std::string> ZenityChosenPaths(std::string_view output, bool multiple)
{
    output = WithoutFinalNewline(output);
    std::vector<std::string> paths;
    if (output.empty())
        return paths;
    // A single answer is taken whole, even when the path holds a newline.
    if (!multiple) {
        paths.emplace_back(output);
        return paths;
    }
    // "/a/b" and "/c" come as "/a/b//c": the second '/' starts the next path.
    size_t start = 0;
    for (;;) {
        const size_t meeting = output.find("//", start);
        // Take "/a/b//c". "//" is found at 4, so "/a/b" is taken. start becomes 5, so "/c" keeps
        // its leading '/'. The next search finds none, and npos as the count takes the rest.
        paths.emplace_back(output.substr(start, meeting == std::string_view::npos ? meeting : meeting - start));
        if (meeting == std::string_view::npos)
            return paths;
        start = meeting + 1;
    }
}

std::vector<std::string> KDialogMessageArguments(std::string_view caption, std::string_view text, uint32_t style)
{
    const uint32_t icon = style & MessageBoxIconMask;
    // A warning icon maps to --sorry, and anything other than error or warning maps to --msgbox.
    const char* kind = icon == MessageBoxIconError ? "--error" : icon == MessageBoxIconWarning ? "--sorry" : "--msgbox";
    return {"kdialog", "--title", std::string(caption), kind, std::string(text)};
}

std::vector<std::string> KDialogQuestionArguments(std::string_view title, std::string_view text)
{
    // The question is shown as a Yes/No warning box, whose Yes and No end as 0 and 1.
    return {"kdialog", "--title", std::string(title), "--warningyesno", std::string(text)};
}

std::vector<std::string> KDialogFileDialogArguments(const FileDialogRequest& request)
{
    std::vector<std::string> arguments{"kdialog", "--title", request.title};
    if (request.kind == FileDialogKind::Save) {
        arguments.push_back("--getsavefilename");
        // A save starts at the suggested name; an open starts at the folder alone.
        arguments.push_back(StartPath(request));
    } else {
        if (request.multiple) {
            arguments.push_back("--multiple");
            arguments.push_back("--separate-output");
        }
        arguments.push_back("--getopenfilename");
        arguments.push_back(request.folder);
    }
    std::vector<std::string> filters;
    for (const FileFilter& filter : request.filters)
        filters.push_back(filter.description + " (" + Joined(ConvertFilterPatterns(filter.patterns), " ") + ")");
    // All filters travel as one newline-joined argument, such as "Images (*.png *.jpg)\nAll (*)".
    // The argument is left out when there are none.
    if (!filters.empty())
        arguments.push_back(Joined(filters, "\n"));
    return arguments;
}

std::vector<std::string> KDialogChosenPaths(std::string_view output, bool multiple)
{
    output = WithoutFinalNewline(output);
    std::vector<std::string> paths;
    if (output.empty())
        return paths;
    if (!multiple) {
        paths.emplace_back(output);
        return paths;
    }
    size_t start = 0;
    for (;;) {
        // "/a\n/b" gives "/a" and "/b". A blank line between them would give an empty path, which
        // ReadFileDialogAnswer rejects.
        const size_t end = std::min(output.find('\n', start), output.size());
        paths.emplace_back(output.substr(start, end - start));
        if (end == output.size())
            return paths;
        start = end + 1;
    }
}

} // namespace VQ::Platform
