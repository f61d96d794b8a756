#!/usr/bin/env python3
# Run as root by `make install`, before and after root writes in the build tree, so that the tree's
# owner gets back what root wrote there and nothing else:
#   HandBack.py list PATH...            prints, as "device:inode" words, what root owns there now
#   HandBack.py UID:GID PATH... < list  hands to UID:GID what root owns there that the list does not hold
# The list is made as root, who sees into folders only root may enter. Only folders, and entries of
# other kinds with a single link (a second one could be a planted link to a file elsewhere), change
# hands; device nodes stay root's, as owning one is using the device. Each entry is opened without
# following a link and checked and changed through that one descriptor, so a name swapped for another
# in between changes nothing; the walk goes by folder descriptors and follows no link either.
import ctypes
import os
import stat
import sys

AT_EMPTY_PATH = 0x1000
libc = ctypes.CDLL(None, use_errno=True)
libc.fchownat.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_int]


def entries(tops, onerror):
    """Every path under the tops, the tops included, as (name, folder descriptor or None)."""
    for top in tops:
        yield top, None
        if not os.path.isdir(top) or os.path.islink(top):
            continue
        for _, folders, files, folder_fd in os.fwalk(top, onerror=onerror, follow_symlinks=False):
            for name in folders + files:
                yield name, folder_fd


def fail(error):
    raise error


def list_held(tops):
    # A folder root cannot read fails the list: a short list would hand back what it left out.
    for name, folder_fd in entries(tops, fail):
        try:
            found = os.stat(name, dir_fd=folder_fd, follow_symlinks=False)
        except FileNotFoundError:
            continue
        if found.st_uid == 0:
            print(f"{found.st_dev}:{found.st_ino}")
    return 0


def change_owner(fd, owner):
    # A descriptor opened with O_PATH, which links need, is changed through an empty path; Python's
    # own chown takes none.
    if libc.fchownat(fd, b"", owner[0], owner[1], AT_EMPTY_PATH) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))


def hand_back(name, folder_fd, owner, before):
    try:
        fd = os.open(name, os.O_PATH | os.O_NOFOLLOW, dir_fd=folder_fd)
    except FileNotFoundError:
        return True
    try:
        found = os.fstat(fd)
        if found.st_uid != 0 or f"{found.st_dev}:{found.st_ino}" in before:
            return True
        if stat.S_ISCHR(found.st_mode) or stat.S_ISBLK(found.st_mode):
            return True
        if not stat.S_ISDIR(found.st_mode) and found.st_nlink != 1:
            return True
        change_owner(fd, owner)
    except OSError as error:
        print(f"cannot hand back {name}: {error.strerror}", file=sys.stderr)
        return False
    finally:
        os.close(fd)
    return True


def main():
    if sys.argv[1] == "list":
        try:
            return list_held(sys.argv[2:])
        except OSError as error:
            print(f"cannot list what root holds in {error.filename}: {error.strerror}", file=sys.stderr)
            return 1
    owner = tuple(int(part) for part in sys.argv[1].split(":"))
    before = set(sys.stdin.read().split())
    done = True
    # What root cannot read stays as it is.
    for name, folder_fd in entries(sys.argv[2:], None):
        done = hand_back(name, folder_fd, owner, before) and done
    return 0 if done else 1


if __name__ == "__main__":
    sys.exit(main())
