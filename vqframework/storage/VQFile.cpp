/*
 * Opens files by path on a POSIX descriptor and offers the path and folder helpers around it. The
 * descriptor sits in a reference-counted holder: Open fills it only after the file is known to be
 * no folder, Read, Write, Seek and GetLength work through it, and Close gives it up only when no
 * other owner remains. Paths are kept as char16_t strings and turned into UTF-8 for each system
 * call. ReadFileBytes is built on GetLength and Read, and WriteFileReplacing writes a hidden file
 * beside the target and renames it over the target. FindFiles lists a folder through the wildcard
 * matcher above it.
 */
#include "vqframework/storage/VQFile.h"

#include "vqframework/objectbase/Exception.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace VQ {

namespace {

using PathString = StringT<char16_t, char>;

bool IsSeparator(char16_t c)
{
    // Both separators count, so GetFolderPath and GetFileName also split paths written with '\',
    // while CreateDirectoryChain splits at '/' only.
    return c == u'/' || c == u'\\';
}

// Index of the last '/' or '\', -1 when there is none.
int32_t FindLastSeparator(const PathString& path)
{
    const char16_t* text = path.GetString();
    int32_t last = -1;
    // The whole string is scanned, so the last separator wins: for "a/b\c" the result is 3.
    for (int32_t i = 0; text[i] != 0; ++i) {
        if (IsSeparator(text[i]))
            last = i;
    }
    return last;
}

// Repeats a system call that a signal interrupted before it did anything.
template <class Call> auto RetryInterrupted(Call call)
{
    // The result takes the call's own type, int for open and ssize_t for read and write, so that a
    // negative result can be compared without conversion.
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

bool StatPath(const char* path, struct stat& status)
{
    return ::stat(path, &status) == 0;
}

char16_t FoldCase(char16_t c)
{
    // Only the ASCII letters fold; every other character must match exactly.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// '*' matches any run of characters, '?' exactly one; backtracks only to the latest '*'.
bool MatchWildcard(const char16_t* pattern, const char16_t* patternEnd, const char16_t* name)
{
    // star holds the latest '*' in the pattern, and starName holds the character of the name where
    // that star's run currently ends.
    const char16_t* star = nullptr;
    const char16_t* starName = nullptr;
    while (*name != 0) {
        if (pattern != patternEnd && *pattern == u'*') {
            star = pattern++;
            starName = name;
        } else if (pattern != patternEnd && (*pattern == u'?' || FoldCase(*pattern) == FoldCase(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over at the end match nothing, so "ab*" matches "ab".
    while (pattern != patternEnd && *pattern == u'*')
        ++pattern;
    return pattern == patternEnd;
}

// Folder searches treat a trailing ".*" as an optional extension, so "*.*" lists every file.
bool MatchesPattern(const PathString& pattern, const PathString& name)
{
    const char16_t* begin = pattern.GetString();
    const char16_t* end = begin + pattern.GetLength();
    if (MatchWildcard(begin, end, name.GetString()))
        return true;
    // For "*.*" against "README", the full pattern fails for want of a '.', and "*" (the pattern
    // without ".*") then matches.
    return end - begin >= 2 && end[-2] == u'.' && end[-1] == u'*' && MatchWildcard(begin, end - 2, name.GetString());
}

} // namespace

// The result of Open is dropped, so a caller learns of a failure from IsOpen and GetError.
File::File(const PathString& folderOrPath, const PathString& name, uint32_t flags) : m_flags(flags)
{
    (void)Open(folderOrPath, name, flags);
}

File::~File()
{
    // Qualified, so this class's Close runs, and it leaves the descriptor open while another owner
    // shares it.
    File::Close();
}

VQRESULT File::Open(const PathString& folderOrPath, const PathString& name, uint32_t flags)
{
    // An open File keeps its path, name and flags, even when other ones are passed in.
    if (m_descriptor)
        return S_FALSE;

    if (!name.IsEmpty()) {
        m_name = name;
        // For folder "/tmp" and name "a.txt" the path is "/tmp/a.txt". m_name is set only here, so
        // an opening by full path keeps whatever name was there before.
        m_path = folderOrPath + PathString(u"/") + name;
    } else {
        if (folderOrPath.IsEmpty())
            VQ_THROW_DETAIL(std::runtime_error, "invalid pathname");
        m_path = folderOrPath;
    }
    m_flags = flags;
    m_error = 0;

    // No bit is mapped for OpenRead: anything without OpenReadWrite opens O_RDONLY. OpenExclusive
    // counts only inside OpenCreate. O_CLOEXEC keeps the descriptor out of programs started with
    // exec.
    int openFlags = ((flags & OpenReadWrite) ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (flags & OpenCreate) {
        openFlags |= O_CREAT;
        if (flags & OpenExclusive)
            openFlags |= O_EXCL;
    }

    // The holder exists before the descriptor, so a failed allocation cannot leak it.
    RCPtr<LHolder<int>> holder = LHolder<int>::Create(-1);
    // The UTF-8 copy is held in a variable so that its pointer stays valid across retries.
    auto utf8 = m_path.ToUTF8();
    // The mode counts only with O_CREAT, and the umask narrows it.
    const int descriptor = RetryInterrupted([&] { return ::open(utf8.GetString(), openFlags, 0666); });
    if (descriptor < 0) {
        m_error = errno;
        return E_FAIL;
    }

    // A folder opens read-only here, but it is no file: reading it would only fail later.
    struct stat status;
    // When fstat fails, its errno is the error reported.
    const bool known = ::fstat(descriptor, &status) == 0;
    if (!known || S_ISDIR(status.st_mode)) {
        // The error is taken before close, which may change errno.
        m_error = known ? EISDIR : errno;
        ::close(descriptor);
        return E_FAIL;
    }

    // The descriptor reaches m_descriptor only after every check, so IsOpen is true only for a
    // file that opened and is no folder.
    holder->GetValue() = descriptor;
    m_descriptor = holder;
    return S_OK;
}

VQRESULT File::Close()
{
    // Closing a File that was never opened, or one whose descriptor is shared, also returns S_OK.
    if (!m_descriptor || m_descriptor->GetRefCount() > 1)
        return S_OK;

    ::close(m_descriptor->GetValue());
    // The file is removed after its descriptor is closed, and a failed unlink is ignored.
    if (m_flags & OpenDeleteOnClose)
        (void)::unlink(m_path.ToUTF8().GetString());
    // Emptying the pointer makes IsOpen false and makes a second Close return at once.
    m_descriptor.Release();
    return S_OK;
}

int32_t File::Read(void* buffer, uint32_t count, int32_t offset)
{
    if (!m_descriptor)
        VQ_THROW_DETAIL(std::runtime_error, "file is not open");
    const int descriptor = m_descriptor->GetValue();

    // Any offset other than -1 is a seek from the start, and it throws unless lseek lands exactly
    // there, as with a negative offset.
    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != offset) {
        m_error = errno;
        VQ_THROW_DETAIL(std::runtime_error, "lseek");
    }

    // A read can return fewer bytes than count, and 0 at the end of the file, so callers loop, as
    // ReadFileBytes does.
    const ssize_t done = RetryInterrupted([&] { return ::read(descriptor, buffer, count); });
    if (done < 0) {
        m_error = errno;
        VQ_THROW_DETAIL(std::runtime_error, "read");
    }
    return static_cast<int32_t>(done);
}

int32_t File::Write(const void* buffer, uint32_t count, int32_t offset)
{
    // The read-only check comes before the open check, so a File that was opened without
    // OpenReadWrite throws "file is read only" even after it is closed.
    if (!(m_flags & OpenReadWrite))
        VQ_THROW_DETAIL(std::runtime_error, "file is read only");
    if (!m_descriptor)
        VQ_THROW_DETAIL(std::runtime_error, "file is not open");
    const int descriptor = m_descriptor->GetValue();

    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != offset)
        VQ_THROW_DETAIL(std::runtime_error, "lseek");

    // A write may take fewer bytes than count; the count returned says how many went out.
    const ssize_t done = RetryInterrupted([&] { return ::write(descriptor, buffer, count); });
    if (done < 0)
        VQ_THROW_DETAIL(std::runtime_error, "write");
    return static_cast<int32_t>(done);
}

int32_t File::Seek(int32_t offset, int32_t origin)
{
    if (!m_descriptor)
        return -1;
    int whence;
    // Any origin other than 0, 1 or 2 returns -1 without moving.
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    const int descriptor = m_descriptor->GetValue();
    // The old position is kept so that a refused seek can put it back.
    const off_t before = ::lseek(descriptor, 0, SEEK_CUR);
    const off_t position = ::lseek(descriptor, offset, whence);
    // A position past 31 bits has no answer in the result's type: refused, and the old one kept.
    if (position > INT32_MAX) {
        (void)::lseek(descriptor, before, SEEK_SET);
        return -1;
    }
    // lseek's -1 on failure passes through as -1.
    return position < 0 ? -1 : static_cast<int32_t>(position);
}

int32_t File::GetLength() const
{
    if (!m_descriptor)
        VQ_THROW_DETAIL(std::runtime_error, "file is not open");
    struct stat status;
    if (::fstat(m_descriptor->GetValue(), &status) != 0)
        VQ_THROW_DETAIL(std::runtime_error, "fstat");
    // Cut to 32 bits, a 4 GiB + 5 byte file would read as 5 bytes long.
    if (status.st_size > INT32_MAX)
        VQ_THROW_DETAIL(std::runtime_error, "file too large");
    // After the check the size fits, so the cast keeps its value.
    return static_cast<int32_t>(status.st_size);
}

StringT<char16_t, char> GetSystemErrorText(int error)
{
    // The standard library's text is the system's, without strerror's shared buffer.
    return StringT<char16_t, char>(std::generic_category().message(error).c_str());
}

bool ReadFileBytes(File& file, size_t limit, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    try {
        // GetLength throws for a closed or oversized file; the catch below turns that into false
        // with bytes empty.
        const int32_t length = file.GetLength();
        if (length < 0)
            return false;
        // For a length of 10 and a limit of 4, the vector holds 4 bytes. A limit of 0 gives an
        // empty vector, and the call returns true.
        bytes.resize(std::min(size_t(length), limit));
        size_t done = 0;
        while (done < bytes.size()) {
            // Each request is capped at INT32_MAX so that Read's int32_t count can hold the
            // answer.
            const auto want = uint32_t(std::min<size_t>(bytes.size() - done, INT32_MAX));
            // The first read starts at offset 0 whatever the current position is, and the later
            // ones continue from where the last one stopped.
            const int32_t count = file.Read(bytes.data() + done, want, done == 0 ? 0 : -1);
            // A count of 0 means the file ended early; it leaves done short of the size, and the
            // call returns false.
            if (count <= 0 || uint32_t(count) > want)
                break;
            done += size_t(count);
        }
        if (done == bytes.size())
            return true;
    } catch (const std::exception&) {
    }
    bytes.clear();
    return false;
}

VQRESULT WriteFileReplacing(const PathString& path, const void* data, uint32_t size)
{
    // Null data is accepted only with a size of 0, which writes an empty file.
    if (path.IsEmpty() || (!data && size))
        return E_FAIL;
    std::string target = path.ToUTF8().GetString();
    struct stat existing;
    // stat follows links, so existing describes the file a link leads to, and its mode is the one
    // checked and copied below.
    const bool replacing = StatPath(target.c_str(), existing);
    if (replacing) {
        // A link stays a link: the file it leads to is the one replaced. A file the user may not
        // write is not replaced behind its back.
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (!resolved)
            return E_FAIL;
        target = resolved;
        std::free(resolved);
        if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return E_FAIL;
    }
    // For "/data/notes.txt" the folder is "/data/" and the name is "notes.txt". The temporary file
    // goes in the same folder so that the rename stays within one file system.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // O_EXCL with a name of our own rather than mkstemp, so that a new file gets the umask's
    // permissions as any other file the program writes.
    static std::atomic<uint32_t> counter{0};
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        // Hidden, so that one left by a crash does not show among the user's files.
        temporary = folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        descriptor = RetryInterrupted(
            [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (descriptor < 0 && errno != EEXIST)
            return E_FAIL;
    }
    if (descriptor < 0)
        return E_FAIL;

    // A replaced file's permission bits, setuid, setgid and sticky included, move to the new file
    // before any byte is written.
    bool written = !replacing || ::fchmod(descriptor, existing.st_mode & 07777) == 0;
    const auto* bytes = static_cast<const char*>(data);
    // A write that returns 0 counts as a failure, so the loop cannot spin without progress.
    for (uint32_t done = 0; written && done < size;) {
        const ssize_t count = RetryInterrupted([&] { return ::write(descriptor, bytes + done, size - done); });
        if (count <= 0)
            written = false;
        else
            done += static_cast<uint32_t>(count);
    }
    // A full disk may only show at the flush or the close.
    written = written && ::fsync(descriptor) == 0;
    // close comes first in the expression, so the descriptor is closed even after a failed write
    // or sync.
    written = ::close(descriptor) == 0 && written;
    // On POSIX, rename replaces the target in one step, so a reader sees either the old file or
    // the whole new one.
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        (void)::unlink(temporary.c_str());
        return E_FAIL;
    }
    // The rename itself reaches the disk with the folder; a folder that cannot be synced still holds
    // the whole new file.
    const int folderDescriptor = RetryInterrupted(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    // A folder that cannot be opened leaves the result at S_OK, since the file is already in
    // place.
    if (folderDescriptor >= 0) {
        (void)::fsync(folderDescriptor);
        (void)::close(folderDescriptor);
    }
    return S_OK;
}

VQRESULT EnsureDirectory(const PathString& path)
{
    struct stat status;
    // An existing entry decides the answer without any mkdir: S_FALSE for a folder, E_FAIL for
    // anything else.
    if (StatPath(path.ToUTF8().GetString(), status))
        return S_ISDIR(status.st_mode) ? S_FALSE : E_FAIL;
    return CreateDirectoryChain(path) ? S_OK : E_FAIL;
}

bool CreateDirectoryChain(const PathString& path)
{
    // Only '/' separates folders here: a '\' is an ordinary character of a name.
    const char16_t* text = path.GetString();
    const int32_t length = path.GetLength();
    // The loop starts at 1 so that the leading '/' of an absolute path creates nothing: "/a/b/c"
    // runs mkdir on "/a", "/a/b" and then "/a/b/c". Failures, such as a folder that already
    // exists, are ignored, and only the final check decides.
    for (int32_t i = 1; i < length; ++i) {
        if (text[i] == u'/')
            (void)::mkdir(path.Left(i).ToUTF8().GetString(), 0777);
    }
    auto utf8 = path.ToUTF8();
    (void)::mkdir(utf8.GetString(), 0777);
    return ::access(utf8.GetString(), F_OK) == 0;
}

bool FileExists(const PathString& path)
{
    struct stat status;
    return StatPath(path.ToUTF8().GetString(), status) && !S_ISDIR(status.st_mode);
}

bool DirectoryExists(const PathString& path)
{
    auto utf8 = path.ToUTF8();
    const char* text = utf8.GetString();
    const int32_t length = utf8.GetLength();
    struct stat status;
    // A trailing '/' is cut before stat, so "/tmp/" tests "/tmp"; a path of "/" alone is tested as
    // it is.
    if (length > 1 && text[length - 1] == '/') {
        auto trimmed = utf8.Left(length - 1);
        return StatPath(trimmed.GetString(), status) && S_ISDIR(status.st_mode);
    }
    return StatPath(text, status) && S_ISDIR(status.st_mode);
}

int32_t FindFiles(const PathString& folder, const PathString& pattern, IArray<PathString>& out)
{
    // out is emptied first, so even the error returns leave no earlier contents.
    out.Clear();
    if (!DirectoryExists(folder))
        return E_NOTIMPL;

    const auto folderUtf8 = folder.ToUTF8();
    DIR* directory = ::opendir(folderUtf8.GetString());
    if (!directory)
        return E_FAIL;

    bool failed = false;
    for (;;) {
        // errno is reset so that the end of the listing can be told apart from a failing readdir.
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        // A name that is no UTF-8 would convert cut short, into the path of another entry.
        PathString name;
        if (Failed(name.AssignFromUTF8(entry->d_name, -1)))
            continue;
        // "." and ".." can match "*", but they are folders and are dropped below.
        if (!MatchesPattern(pattern, name))
            continue;
        const PathString path = folder + PathString(u"/") + name;
        // Some file systems report DT_UNKNOWN. Links are resolved by stat, so a link to a folder
        // is left out, while a link whose target stat cannot reach is listed as a file.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status;
            isFolder = StatPath(path.ToUTF8().GetString(), status) && S_ISDIR(status.st_mode);
        }
        // A failed Add stops the listing and keeps the paths added so far.
        if (!isFolder && out.Add(path) < 0) {
            failed = true;
            break;
        }
    }
    ::closedir(directory);
    // The count is taken from out, which was emptied at the start.
    return failed ? E_FAIL : static_cast<int32_t>(out.GetCount());
}

PathString MakeValidFileName(const PathString& text)
{
    PathString result(text);
    // "a/b:c" becomes "a_b_c".
    result.ReplaceChars(u"\\/:*?\"<>|&;,^()", u'_');
    return result;
}

PathString GetFolderPath(const PathString& path)
{
    const int32_t separator = FindLastSeparator(path);
    // "dir/sub/file" gives "dir/sub".
    return separator < 0 ? path : path.Left(separator);
}

PathString GetFileName(const PathString& path)
{
    const int32_t separator = FindLastSeparator(path);
    const int32_t length = path.GetLength();
    if (separator < 0 || separator == length - 1)
        return path;
    // For "dir/file.txt", separator is 3 and length is 12, so Mid(4, 8) gives "file.txt".
    return path.Mid(separator + 1, length - separator - 1);
}

PathString GetLongPath(const PathString& path)
{
    if (path.IsEmpty())
        return path;
    // realpath with a null buffer allocates the result, which is released with std::free below.
    char* resolved = ::realpath(path.ToUTF8().GetString(), nullptr);
    if (!resolved)
        return path;
    PathString result;
    const VQRESULT converted = result.AssignFromUTF8(resolved, -1);
    std::free(resolved);
    return Failed(converted) ? path : result;
}

} // namespace VQ
